#pragma once

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QString>
#include <functional>

namespace pavora {

// The agent's history: every log line, status text, balloon and error text, one line each with its
// time and kind, appended to a daily UTF-8 file Pavora-YYYY-MM-DD.log in the Log folder beside the
// settings file. The on-screen list forgets; this is what answers "did it sync last night?".
//
// Writing never throws and never stops the caller: a write that fails is reported once through the
// failure report, and again only after a later write has gone through. The first entry written after
// failing ones is a note counting them.
class History
{
public:
    enum class Kind
    {
        Log,
        Status,
        Balloon,
        Error,
        Note, // the program's own remarks: start, stop, a history that cannot be written
    };
    using Clock = std::function<QDateTime()>;
    using FailureReport = std::function<void(const QString& text)>;

    // Files older than this many days are removed by removeExpired().
    static constexpr int kDaysKept = 30;

    explicit History(const QString& folder, Clock clock = {});
    History(const History&) = delete;
    History& operator=(const History&) = delete;

    // The Log folder beside the settings file.
    static QString folderFor(const QString& settingsPath);
    static QString kindName(Kind kind);
    static QString fileName(QDate day);
    // One entry as it is written, without its line end: time, kind, the text on one line.
    static QString entry(const QDateTime& at, Kind kind, const QString& text);
    // The note that opens the file again after `lost` entries could not be written.
    static QString lostText(qint64 lost);

    const QString& folder() const { return m_folder; }
    QString filePath(QDate day) const;

    void record(Kind kind, const QString& text);
    // Removes the daily files whose day lies more than kDaysKept days before today; other files stay.
    // Returns how many were removed.
    int removeExpired();

    void setFailureReport(FailureReport report) { m_report = std::move(report); }
    bool failing() const { return m_failing; }

private:
    bool write(const QDateTime& now, const QByteArray& line, QString& why);
    void failed(const QString& why);

    QString m_folder;
    Clock m_clock;
    FailureReport m_report;
    QFile m_file;
    QDate m_day;
    bool m_failing = false;
    qint64 m_lost = 0; // entries not written since the last one that was
};

} // namespace pavora
