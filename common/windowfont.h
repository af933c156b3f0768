#pragma once

#include <QFont>
#include <QFontDatabase>

namespace pavora {

// The windows' font: Tahoma where it is installed, otherwise the system's face, at the given size.
inline QFont tahoma(const QFont& base, int pointSize)
{
    QFont f(base);
    if (QFontDatabase::hasFamily(QStringLiteral("Tahoma")))
        f.setFamily(QStringLiteral("Tahoma"));
    f.setPointSize(pointSize);
    return f;
}

} // namespace pavora
