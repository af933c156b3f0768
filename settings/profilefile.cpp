#include "profilefile.h"
#include "ansitext.h"
#include "error.h"
#include "wholefile.h"

#include <QFile>
#include <QFileInfo>
#include <optional>
#include <utility>
#include <vector>

namespace pavora {

namespace {

constexpr qsizetype kMaxValueLength = 2047;

struct Line
{
    QByteArray text; // without its terminator
    QByteArray eol;  // "\r\n", "\n", "\r", or empty for a last line without one
};

const QByteArray utf8Bom = "\xEF\xBB\xBF";

// Where the line break at or after `from` starts, and the break itself; an empty break at the end.
// CR LF, a lone LF and a lone CR (as old Mac editors and some converters leave) each end a line: a file
// read as one long line would silently yield every default.
std::pair<qsizetype, QByteArray> nextBreak(const QByteArray& bytes, qsizetype from)
{
    for (qsizetype i = from; i < bytes.size(); ++i) {
        if (bytes.at(i) == '\n')
            return {i, QByteArray("\n")};
        if (bytes.at(i) == '\r')
            return {i,
                    i + 1 < bytes.size() && bytes.at(i + 1) == '\n' ? QByteArray("\r\n") : QByteArray("\r")};
    }
    return {bytes.size(), {}};
}

std::vector<Line> splitLines(const QByteArray& bytes)
{
    std::vector<Line> lines;
    qsizetype start = 0;
    while (start < bytes.size()) {
        const auto [end, eol] = nextBreak(bytes, start);
        lines.push_back({bytes.mid(start, end - start), eol});
        start = end + eol.size();
    }
    return lines;
}

// A file that already has line breaks keeps its kind; a new one gets CR LF.
QByteArray lineEnding(const QByteArray& bytes)
{
    const QByteArray eol = nextBreak(bytes, 0).second;
    return eol.isEmpty() ? QByteArray("\r\n") : eol;
}

// The file's lines in Windows-1254. A file that starts with a UTF-8 byte-order mark (as Notepad saves
// it) is UTF-8: its lines are turned into Windows-1254, so it is read as meant and written back in the
// file's usual code page.
std::vector<Line> fileLines(const QByteArray& bytes)
{
    if (!bytes.startsWith(utf8Bom))
        return splitLines(bytes);
    std::vector<Line> lines = splitLines(bytes.mid(utf8Bom.size()));
    for (Line& line : lines)
        line.text = toAnsi(QString::fromUtf8(line.text));
    return lines;
}

std::optional<QString> sectionName(const QString& line)
{
    const QString t = line.trimmed();
    if (!t.startsWith(u'['))
        return std::nullopt;
    const qsizetype close = t.indexOf(u']');
    return (close < 0 ? t.mid(1) : t.mid(1, close - 1)).trimmed();
}

struct KeyLine
{
    QString key;
    QString value;
};

std::optional<KeyLine> keyLine(const QString& line)
{
    const qsizetype eq = line.indexOf(u'=');
    if (eq < 0 || line.trimmed().startsWith(u';'))
        return std::nullopt;
    KeyLine k{line.left(eq).trimmed(), line.mid(eq + 1).trimmed()};
    if (k.key.isEmpty())
        return std::nullopt;
    return k;
}

bool sameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Where a section and a key stand in the file. `sectionEnd` is one past the section's last line.
struct Position
{
    std::optional<size_t> section;
    size_t sectionEnd = 0;
    std::optional<size_t> key;
    QString value;
};

Position locate(const std::vector<Line>& lines, const QString& section, const QString& key)
{
    Position pos;
    for (size_t i = 0; i < lines.size(); ++i) {
        const QString text = fromAnsi(lines[i].text);
        if (const auto name = sectionName(text)) {
            if (pos.section)
                break; // only the first matching section counts
            if (sameName(*name, section))
                pos.section = i;
            continue;
        }
        if (!pos.section)
            continue;
        pos.sectionEnd = i + 1;
        if (!pos.key) {
            if (const auto k = keyLine(text); k && sameName(k->key, key)) {
                pos.key = i;
                pos.value = k->value;
            }
        }
    }
    if (pos.section && pos.sectionEnd == 0)
        pos.sectionEnd = *pos.section + 1;
    return pos;
}

// Whether key lines stand before the first section header, where no reader looks for them.
bool keysOutsideSections(const std::vector<Line>& lines)
{
    for (const Line& line : lines) {
        const QString text = fromAnsi(line.text);
        if (sectionName(text))
            return false;
        if (keyLine(text))
            return true;
    }
    return false;
}

[[noreturn]] void failWrite(const QString& path)
{
    throw Error(QStringLiteral("Unable to write to ") + path);
}

} // namespace

QString readProfileString(const QString& path, const QString& section, const QString& key,
                          const QString& defaultValue)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return defaultValue.left(kMaxValueLength);
    const Position pos = locate(fileLines(file.readAll()), section, key);
    return (pos.key ? pos.value : defaultValue).left(kMaxValueLength);
}

void writeProfileString(const QString& path, const QString& section, const QString& key, const QString& value)
{
    QByteArray old;
    if (QFileInfo::exists(path)) {
        QFile file(path);
        // A file that cannot be read back would be lost by rewriting it; a read-only file stays as it is.
        if (!file.open(QIODevice::ReadOnly) || !QFileInfo(path).isWritable())
            failWrite(path);
        old = file.readAll();
    }

    // A value is one line of the file: a line break in it would start a line of its own.
    QString flat = value;
    flat.replace(u'\r', u' ').replace(u'\n', u' ');
    const QByteArray keyText = toAnsi(key + u'=' + flat);
    const QByteArray eol = lineEnding(old);

    std::vector<Line> lines = fileLines(old);
    Position pos = locate(lines, section, key);
    if (!pos.section && keysOutsideSections(lines)) {
        // Keys before any section header: the file has lost its header. It goes back on top, so those
        // keys are the section's again instead of being hidden by a second copy at the end.
        lines.insert(lines.begin(), Line{toAnsi(u'[' + section + u']'), eol});
        pos = locate(lines, section, key);
    }
    if (pos.key) {
        lines[*pos.key].text = keyText;
    } else if (pos.section) {
        // After the section's last non-blank line, so blank lines before the next section stay there.
        size_t after = *pos.section;
        for (size_t i = *pos.section + 1; i < pos.sectionEnd; ++i) {
            if (!fromAnsi(lines[i].text).trimmed().isEmpty())
                after = i;
        }
        if (lines[after].eol.isEmpty())
            lines[after].eol = eol;
        lines.insert(lines.begin() + after + 1, Line{keyText, eol});
    } else {
        if (!lines.empty() && lines.back().eol.isEmpty())
            lines.back().eol = eol;
        lines.push_back({toAnsi(u'[' + section + u']'), eol});
        lines.push_back({keyText, eol});
    }

    QByteArray bytes;
    bytes.reserve(old.size() + keyText.size() + 32);
    for (const Line& line : lines)
        bytes += line.text + line.eol;

    try {
        WholeFile out(path);
        out.write(bytes);
        out.commit();
    } catch (const Error&) {
        failWrite(path); // the settings file's failure has a fixed text
    }
}

bool profileHasSection(const QString& path, const QString& section)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    for (const Line& line : fileLines(file.readAll())) {
        if (const auto name = sectionName(fromAnsi(line.text)); name && sameName(*name, section))
            return true;
    }
    return false;
}

QString settingsFilePath(const QString& executablePath)
{
    const qsizetype nameStart =
        std::max(executablePath.lastIndexOf(u'/'), executablePath.lastIndexOf(u'\\')) + 1;
    const qsizetype dot = executablePath.lastIndexOf(u'.');
    // A dot that opens the file name (".pavora") starts no extension.
    if (dot > nameStart)
        return executablePath.left(dot) + QStringLiteral(".INI");
    return executablePath + QStringLiteral(".INI");
}

} // namespace pavora
