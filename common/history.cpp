#include "history.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace pavora {

namespace {
const QString prefix = QStringLiteral("Pavora-");
const QString suffix = QStringLiteral(".log");
const QString dayFormat = QStringLiteral("yyyy-MM-dd");
} // namespace

History::History(const QString& folder, Clock clock) : m_folder(folder), m_clock(std::move(clock))
{
    if (!m_clock)
        m_clock = [] { return QDateTime::currentDateTime(); };
}

QString History::folderFor(const QString& settingsPath)
{
    return QFileInfo(settingsPath).absoluteDir().filePath(QStringLiteral("Log"));
}

QString History::kindName(Kind kind)
{
    switch (kind) {
    case Kind::Log:
        return QStringLiteral("log");
    case Kind::Status:
        return QStringLiteral("status");
    case Kind::Balloon:
        return QStringLiteral("balloon");
    case Kind::Error:
        return QStringLiteral("error");
    case Kind::Note:
        return QStringLiteral("note");
    }
    return QString();
}

QString History::fileName(QDate day)
{
    return prefix + day.toString(dayFormat) + suffix;
}

QString History::filePath(QDate day) const
{
    return QDir(m_folder).filePath(fileName(day));
}

QString History::entry(const QDateTime& at, Kind kind, const QString& text)
{
    // One entry per line, whatever the text holds: a server's multi-line message stays one entry.
    QString flat = text;
    flat.replace(QStringLiteral("\r\n"), QStringLiteral("\\n"));
    flat.replace(u'\n', QStringLiteral("\\n"));
    flat.replace(u'\r', QStringLiteral("\\n"));
    return at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")) + u' ' + kindName(kind) + u' ' + flat;
}

void History::record(Kind kind, const QString& text)
{
    const QDateTime now = m_clock();
    QString why;
    // After a failing stretch (a full disk, a folder taken away) the file first says how many entries
    // it is missing, so a gap in it is never mistaken for a quiet night.
    if (m_lost > 0) {
        const QByteArray note = (entry(now, Kind::Note, lostText(m_lost)) + u'\n').toUtf8();
        if (!write(now, note, why)) {
            failed(why);
            return;
        }
        m_lost = 0;
    }
    const QByteArray line = (entry(now, kind, text) + u'\n').toUtf8();
    if (write(now, line, why)) {
        m_failing = false;
        return;
    }
    failed(why);
}

QString History::lostText(qint64 lost)
{
    return QStringLiteral("%1 kayıt geçmiş dosyasına yazılamadı.").arg(lost);
}

void History::failed(const QString& why)
{
    ++m_lost;
    if (m_failing)
        return;
    // Set before reporting: the report usually ends up here again, as a log line.
    m_failing = true;
    if (m_report)
        m_report(QStringLiteral("Geçmiş dosyası yazılamıyor (%1): %2")
                     .arg(QDir::toNativeSeparators(m_folder), why));
}

bool History::write(const QDateTime& now, const QByteArray& line, QString& why)
{
    const QDate day = now.date();
    if (!m_file.isOpen() || day != m_day) {
        m_file.close();
        if (!QDir().mkpath(m_folder)) {
            why = QStringLiteral("klasör oluşturulamadı");
            return false;
        }
        m_file.setFileName(filePath(day));
        if (!m_file.open(QIODevice::WriteOnly | QIODevice::Append)) {
            why = m_file.errorString();
            return false;
        }
        m_day = day;
    }
    // Flushed at once: a crash or a power cut keeps every line written before it.
    if (m_file.write(line) != line.size() || !m_file.flush()) {
        why = m_file.errorString();
        // Reopened at the next entry, so a disk that has room again is used again.
        m_file.close();
        return false;
    }
    return true;
}

int History::removeExpired()
{
    const QDate oldestKept = m_clock().date().addDays(-kDaysKept);
    static const QRegularExpression name(QStringLiteral("^Pavora-(\\d{4}-\\d{2}-\\d{2})\\.log$"));
    int removed = 0;
    const QDir dir(m_folder);
    for (const QString& file : dir.entryList({prefix + u'*' + suffix}, QDir::Files)) {
        const auto match = name.match(file);
        if (!match.hasMatch())
            continue;
        const QDate day = QDate::fromString(match.captured(1), dayFormat);
        if (day.isValid() && day < oldestKept && QFile::remove(dir.filePath(file)))
            ++removed;
    }
    return removed;
}

} // namespace pavora
