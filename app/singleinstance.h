#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>

class QTimer;

namespace pavora {

// One agent per settings file: the tray agent and the headless mode take the same lock, a file beside
// the settings file, so two copies in two folders (two firms) run side by side while a second start in
// the same folder finds the first. A lock left by a killed process is taken over (QLockFile checks
// whether the process it names still runs), and so is one that names this very process: a killed run's
// PID is handed out again (Wine gives the first program of a session the same PID every time), and a
// lock we do not hold ourselves cannot be ours.
//
// A second start asks the first to show its main window by leaving a request file beside the lock; the
// holder looks for it every kPollMs. A holder that does not take the request within kHandOverMs is no
// agent at all: its lock is taken over when nothing holds it open, and reported otherwise. Qt Core only:
// the Windows build has no local sockets.
class SingleInstance : public QObject
{
    Q_OBJECT
public:
    static constexpr int kPollMs = 500;
    static constexpr int kHandOverMs = 5000;

    explicit SingleInstance(const QString& settingsPath, QObject* parent = nullptr);
    ~SingleInstance() override;

    static QString lockPathFor(const QString& settingsPath);
    static QString requestPathFor(const QString& settingsPath);
    QString lockPath() const { return m_lockPath; }
    QString requestPath() const { return m_requestPath; }

    // True when this process now holds the lock. False when a live process holds it. A lock that cannot
    // be made at all (a folder nobody may write) does not stop the agent: true, with `problem` set.
    bool acquire();
    // What the history should say about the lock: it could not be made, it was taken over from a start
    // that did not end, or (after a failed hand-over) why nothing could be shown. Empty when all is plain.
    const QString& problem() const { return m_problem; }

    enum class HandOver
    {
        Shown,     // the holder took the request: its window comes up
        TakenOver, // nobody answered and nothing held the lock: this process holds it now
        Failed,    // the request could not be written, or a silent holder keeps its lock; see problem()
    };
    // The second start, after acquire() said false: asks the holder to show its main window and waits
    // up to `waitMs` for it to take the request, running the event loop meanwhile. Never leaves a request
    // behind that nobody took.
    HandOver handOver(int waitMs = kHandOverMs);

    // The second start's request alone; false (with `problem` set) when the file could not be written.
    bool requestShow();
    // The holder: starts looking for requests; each one found is removed and signalled once.
    void watch();
    // One look for a request, as the poll timer does it.
    void checkRequest();

    QTimer* pollTimer() const { return m_poll; }

Q_SIGNALS:
    void showRequested();

private:
    bool lockedHere();
    bool takeOver();

    QString m_lockPath;
    QString m_requestPath;
    QLockFile m_lock;
    QString m_problem;
    QTimer* m_poll = nullptr;
};

} // namespace pavora
