/*
 * Holds the tray's health state: cycle and command outcomes set a shared failing flag and error
 * text, which tooltip() and longFailureText() read back. The clock can be supplied, so the
 * ten-minute rule can be driven from code.
 */
#include "trayhealth.h"

namespace pavora {

TrayHealth::TrayHealth(QString baseTooltip, Clock clock) : m_base(std::move(baseTooltip))
{
    setClock(std::move(clock));
}

void TrayHealth::setClock(Clock clock)
{
    // An empty clock falls back to the current time, so m_clock can always be called.
    m_clock = clock ? std::move(clock) : Clock([] { return QDateTime::currentDateTime(); });
}

void TrayHealth::cycleSucceeded()
{
    m_lastSync = m_clock();
    m_failing = false;
    m_error.clear();
    m_failedSource.clear();
    m_cyclesFailingSince = QDateTime();
    m_longFailureTold = false;
}

bool TrayHealth::cycleFailed(const QString& error)
{
    const QDateTime now = m_clock();
    m_failing = true;
    m_error = error;
    m_failedSource.clear();
    // A failing run starts at its first failed cycle and is cleared only by cycleSucceeded;
    // command failures neither start nor end it.
    if (!m_cyclesFailingSince.isValid())
        m_cyclesFailingSince = now;
    // Failures at 0 and 9 minutes return false; one at 10 minutes returns true and sets the flag,
    // so later ones return false until a success.
    if (m_longFailureTold || m_cyclesFailingSince.secsTo(now) < kLongFailureSecs)
        return false;
    m_longFailureTold = true;
    return true;
}

void TrayHealth::commandFailed(const QString& source, const QString& error)
{
    m_failing = true;
    m_error = error;
    m_failedSource = source;
}

void TrayHealth::commandSucceeded(const QString& source)
{
    if (m_failing && !m_failedSource.isEmpty() && m_failedSource == source) {
        m_failing = false;
        m_error.clear();
        m_failedSource.clear();
    }
}

QString TrayHealth::tooltip() const
{
    QString tip = m_base;
    if (m_lastSync.isValid())
        tip += QStringLiteral("\nSon eşitleme: ") + m_lastSync.toString(QStringLiteral("HH:mm:ss"));
    if (m_failing) {
        QString error = m_error.simplified();
        // Room after the text so far and the newline: a 100-character tip leaves 26, so a longer
        // error becomes 25 characters plus an ellipsis, 127 in all.
        const int room = kTooltipMax - int(tip.size()) - 1;
        if (error.size() > room)
            error = error.left(qMax(0, room - 1)) + QChar(0x2026);
        tip += u'\n' + error;
    }
    return tip;
}

QString TrayHealth::longFailureText() const
{
    return QStringLiteral("Eşitleme 10 dakikadır yapılamıyor: ") + m_error;
}

} // namespace pavora
