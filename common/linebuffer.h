#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

namespace pavora {

// The line buffer in which the exports assemble their files. Lines are kept as the bytes they will
// have in the file: text is encoded to Windows-1254 (a letter the code page lacks becomes "?"), and
// bytes appended raw stay unchanged (the JSON export mixes UTF-8 values into Windows-1254 lines).
class LineBuffer : public QObject
{
    Q_OBJECT
public:
    explicit LineBuffer(QObject* parent = nullptr);

    void clear() { m_lines.clear(); }
    void appendLine(const QString& text);
    void appendBytes(const QByteArray& line);
    const QList<QByteArray>& lines() const { return m_lines; }
    QStringList textLines() const; // decoded from Windows-1254, for display

    // Writes every line followed by CR LF, no byte-order mark. The file is replaced only once it has
    // been written whole; a failure throws an Error and leaves an existing file as it was.
    void saveToFile(const QString& path) const;

private:
    QList<QByteArray> m_lines;
};

} // namespace pavora
