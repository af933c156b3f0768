#pragma once

#include "connection.h"
#include "linebuffer.h"

#include <QString>

namespace pavora {

// The item list statement of one Logo company; the firm number goes into the table names as given.
QString productJsonStatement(const QString& firm);

// A value text with the characters that would break a JSON string escaped: '"', '\' and the control
// characters.
QString jsonEscaped(const QString& value);

// Writes the item list of the Logo company `firm` to `path` as the web shop's JSON document, assembled
// in `buffer`. The statement runs on a query of its own on `erp` (opened first if closed). A firm
// number that is not all digits, a failing statement or an unwritable file throw; the buffer is
// emptied only once the statement has run, and the file is replaced only when written whole.
void exportProductJson(Connection& erp, const QString& firm, LineBuffer& buffer,
                       const QString& path = QStringLiteral("URUN.JSON"));

} // namespace pavora
