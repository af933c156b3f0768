#pragma once

// The ODBC API. Windows' <sql.h> uses the types of <windows.h> without including it, so that comes
// first there, without the min/max macros (they break std::min/std::max) and the rarely used parts.
#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#endif

#include <sql.h>
#include <sqlext.h>
