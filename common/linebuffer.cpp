/*
 * Holds an export's lines as file bytes, encoding text on append and decoding only for display,
 * and saves them through WholeFile in pieces.
 */
#include "linebuffer.h"
#include "ansitext.h"
#include "wholefile.h"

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
    WholeFile file(path);
    // Written in large pieces: a line at a time costs more than the lines themselves.
    constexpr qsizetype piece = 1 << 16;
    QByteArray out;
    out.reserve(piece + 256);
    for (const QByteArray& l : m_lines) {
        out.append(l).append("\r\n", 2);
        // Once the buffer reaches 64 KiB it is written out, so memory stays near one piece
        // whatever the number of lines.
        if (out.size() >= piece) {
            file.write(out);
            out.resize(0);
        }
    }
    // The tail, possibly empty, goes out before commit, so only a whole file replaces the old one.
    file.write(out);
    file.commit();
}

} // namespace pavora
