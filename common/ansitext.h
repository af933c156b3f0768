#pragma once

#include <QByteArray>
#include <QString>

namespace pavora {

// Text in the system's 8-bit code page, Windows-1254 (Turkish): one byte per character. A character the
// code page lacks is written as "?".
QByteArray toAnsi(const QString& text);
QString fromAnsi(const QByteArray& bytes);

} // namespace pavora
