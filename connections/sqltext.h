#pragma once

#include <QString>
#include <QStringList>

namespace pavora {

// A statement text split at its named parameter markers (a colon directly followed by a name, outside
// quoted literals and bracketed names). pieces.size() == markers.size() + 1 and the text is
// pieces[0] + marker 0 + pieces[1] + ... ; the pieces keep every character as written.
struct SqlText
{
    QStringList pieces;
    QStringList markers;

    static SqlText parse(const QString& text);
    // The text with each marker replaced by `placeholder` (for ODBC: "?").
    QString withPlaceholders(const QString& placeholder) const;
};

} // namespace pavora
