#include "linebuffer.h"

#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <stdexcept>

namespace pavora {

LineBuffer::LineBuffer(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("Memo1"));
}

void LineBuffer::appendLine(const QString& text)
{
    m_lines.append(toWindows1254(text));
}

void LineBuffer::appendBytes(const QByteArray& line)
{
    m_lines.append(line);
}

QStringList LineBuffer::textLines() const
{
    QStringList out;
    for (const QByteArray& l : m_lines)
        out << fromWindows1254(l);
    return out;
}

void LineBuffer::saveToFile(const QString& path) const
{
    QSaveFile file(path);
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

QByteArray toWindows1254(const QString& text)
{
    QStringEncoder enc("windows-1254", QStringConverter::Flag::Stateless);
    if (!enc.isValid())
        return text.toLatin1();
    return enc.encode(text);
}

QString fromWindows1254(const QByteArray& bytes)
{
    QStringDecoder dec("windows-1254", QStringConverter::Flag::Stateless);
    if (!dec.isValid())
        return QString::fromLatin1(bytes);
    return dec.decode(bytes);
}

} // namespace pavora
