#pragma once

#include <QDateTime>
#include <QString>
#include <functional>

namespace pavora {

// What the tray tells about the agent's health: when the change-queue cycle last went through, and the
// error of the last cycle or command while that failure stands. A failure stands until the next
// successful cycle, or until the command that failed succeeds. After ten minutes of failing cycles one
// balloon is due (not one per tick); it is due again only after a success.
class TrayHealth
{
public:
    using Clock = std::function<QDateTime()>;
    static constexpr qint64 kLongFailureSecs = 10 * 60;
    // Windows cuts a tray tooltip at 127 characters: the error is shortened to fit.
    static constexpr int kTooltipMax = 127;

    explicit TrayHealth(QString baseTooltip, Clock clock = {});

    void setClock(Clock clock);
    QDateTime now() const { return m_clock(); }

    void cycleSucceeded();
    // Returns true when this failure makes the one long-failure balloon due.
    bool cycleFailed(const QString& error);
    // `source` names the command, so that its own later success clears its failure.
    void commandFailed(const QString& source, const QString& error);
    void commandSucceeded(const QString& source);

    bool failing() const { return m_failing; }
    QString tooltip() const;
    QString longFailureText() const;

private:
    QString m_base;
    Clock m_clock;
    QDateTime m_lastSync;
    bool m_failing = false;
    QString m_error;
    QString m_failedSource; // empty for a cycle
    QDateTime m_cyclesFailingSince;
    bool m_longFailureTold = false;
};

} // namespace pavora
