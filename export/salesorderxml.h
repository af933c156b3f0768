#pragma once

#include "feedback.h"
#include "linebuffer.h"
#include "query.h"

#include <QString>

namespace pavora {

// Text content of an XML element, with '&', '<', '>' and '"' escaped.
QString xmlEscaped(const QString& text);

// Writes every web order to `path` as one sales-order import document for the ERP, assembled in
// `buffer`: `orders` runs the order query, `lines` the line query of each order (both on the web
// connection, which they open if closed). With orders, reports their count as a log line and a
// balloon; with none, reports nothing and leaves buffer and file alone. Errors throw; the file is
// replaced only when written whole.
void exportSalesOrdersXml(Query& orders, Query& lines, LineBuffer& buffer, Feedback& feedback,
                          const QString& path = QStringLiteral("URUN.XML"));

} // namespace pavora
