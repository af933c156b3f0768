#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>

class QTimer;

namespace pavora {

// One agent per settings file: the tray agent and the headless mode take the same lock, a file beside
// the settings file, so two copies in two folders (two firms) run side by side while a second start in
// the same folder finds the first. A lock left by a killed process is taken over (QLockFile checks
// whether the process it names still runs).
//
// A second start asks the first to show its main window by leaving a request file beside the lock; the
// holder looks for it every kPollMs. Qt Core only: the Windows build has no local sockets.
class SingleInstance : public QObject
{
    Q_OBJECT
public:
    static constexpr int kPollMs = 500;

    explicit SingleInstance(const QString& settingsPath, QObject* parent = nullptr);
    ~SingleInstance() override;

    static QString lockPathFor(const QString& settingsPath);
    static QString requestPathFor(const QString& settingsPath);
    QString lockPath() const { return m_lockPath; }
    QString requestPath() const { return m_requestPath; }

    // True when this process now holds the lock. False when a live process holds it. A lock that cannot
    // be made at all (a folder nobody may write) does not stop the agent: true, with `problem` set.
    bool acquire();
    const QString& problem() const { return m_problem; }

    // The second start: asks the holder to show its main window.
    void requestShow() const;
    // The holder: starts looking for requests; each one found is removed and signalled once.
    void watch();
    // One look for a request, as the poll timer does it.
    void checkRequest();

    QTimer* pollTimer() const { return m_poll; }

Q_SIGNALS:
    void showRequested();

private:
    QString m_lockPath;
    QString m_requestPath;
    QLockFile m_lock;
    QString m_problem;
    QTimer* m_poll = nullptr;
};

} // namespace pavora
