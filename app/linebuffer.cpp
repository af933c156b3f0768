/*
 * Keeps lines as ANSI-encoded bytes, converting text on the way in and out. It writes them with
 * CRLF endings through QSaveFile, so the target is replaced only when commit succeeds, and either
 * failure throws runtime_error with the path.
 */
#include "linebuffer.h"
#include "ansitext.h"

#include <QSaveFile>
#include <stdexcept>

namespace pavora {

LineBuffer::LineBuffer(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("Memo1"));
}

void LineBuffer::appendLine(const QString& text)
{
    m_lines.append(toAnsi(text));
}

void LineBuffer::appendBytes(const QByteArray& line)
{
    m_lines.append(line);
}

QStringList LineBuffer::textLines() const
{
    QStringList out;
    for (const QByteArray& l : m_lines)
        out << fromAnsi(l);
    return out;
}

void LineBuffer::saveToFile(const QString& path) const
{
    QSaveFile file(path);
    // Without direct-write fallback, commit fails rather than overwriting the file in place.
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly))
        throw std::runtime_error(
            QStringLiteral("Cannot create file \"%1\". %2").arg(path, file.errorString()).toStdString());
    for (const QByteArray& l : m_lines) {
        file.write(l);
        file.write("\r\n", 2);
    }
    if (!file.commit())
        throw std::runtime_error(
            QStringLiteral("Cannot write file \"%1\". %2").arg(path, file.errorString()).toStdString());
}

} // namespace pavora
