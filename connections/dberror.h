#pragma once

#include "error.h"

namespace pavora {

// An error of the database layer: the server's or driver's own message. Its own type lets callers tell
// a database failure from the program's own rules.
class DbError : public Error
{
public:
    using Error::Error;
};

} // namespace pavora
