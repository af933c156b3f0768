#include "singleinstance.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QMutex>
#include <QSet>
#include <QSysInfo>
#include <QTimer>

namespace pavora {

namespace {

// The locks this process holds, by path: a lock file naming this process is ours only when it is here.
QMutex g_heldMutex;
QSet<QString> g_held;

constexpr int kHandOverStepMs = 50;

// Whether a lock's host is this machine. QLockFile writes Windows' computer name (upper case there, as
// COMPUTERNAME has it) and the host name elsewhere.
bool thisHost(const QString& host)
{
    return host.isEmpty() || host.compare(QSysInfo::machineHostName(), Qt::CaseInsensitive) == 0 ||
           host.compare(qEnvironmentVariable("COMPUTERNAME"), Qt::CaseInsensitive) == 0;
}

} // namespace

SingleInstance::SingleInstance(const QString& settingsPath, QObject* parent)
    : QObject(parent), m_lockPath(lockPathFor(settingsPath)), m_requestPath(requestPathFor(settingsPath)),
      m_lock(m_lockPath)
{
    // The agent holds its lock for months: only a lock whose process is gone counts as stale, never an
    // old one (QLockFile's default would call any lock older than 30 s stale).
    m_lock.setStaleLockTime(0);
}

SingleInstance::~SingleInstance()
{
    if (m_lock.isLocked()) {
        m_lock.unlock();
        const QMutexLocker locker(&g_heldMutex);
        g_held.remove(m_lockPath);
    }
}

QString SingleInstance::lockPathFor(const QString& settingsPath)
{
    return QDir::cleanPath(QDir(settingsPath).absolutePath()) + QStringLiteral(".lock");
}

QString SingleInstance::requestPathFor(const QString& settingsPath)
{
    return QDir::cleanPath(QDir(settingsPath).absolutePath()) + QStringLiteral(".show");
}

// Holding the lock from here on: registered for this process, and a request left over from before
// this start removed (it is not for us). Removed here, not when watching starts: a second start may ask
// as soon as it sees the lock, while the windows are still built.
bool SingleInstance::lockedHere()
{
    {
        const QMutexLocker locker(&g_heldMutex);
        g_held.insert(m_lockPath);
    }
    QFile::remove(m_requestPath);
    return true;
}

// Removes a lock file that no live lock holds and takes the lock. The removal itself is the proof:
// QLockFile's holder keeps the file locked (Unix) or open without delete sharing (Windows), so a file
// that can be removed belongs to nobody.
bool SingleInstance::takeOver()
{
    {
        const QMutexLocker locker(&g_heldMutex);
        if (g_held.contains(m_lockPath))
            return false;
    }
    return m_lock.removeStaleLockFile() && m_lock.tryLock(0) && lockedHere();
}

bool SingleInstance::acquire()
{
    if (m_lock.tryLock(0))
        return lockedHere();
    if (m_lock.error() != QLockFile::LockFailedError) {
        m_problem = QStringLiteral("Kilit dosyası oluşturulamadı (%1); tek kopya denetimi yapılamıyor")
                        .arg(QDir::toNativeSeparators(m_lockPath));
        return true;
    }
    // QLockFile calls a lock naming a running Pavora live, and this process runs Pavora.
    qint64 pid = 0;
    QString host;
    QString app;
    if (m_lock.getLockInfo(&pid, &host, &app) && pid == QCoreApplication::applicationPid() &&
        thisHost(host) && takeOver()) {
        m_problem =
            QStringLiteral("Kilit dosyası sona ermemiş bir çalışmadan kalmıştı (süreç %1); devralındı")
                .arg(pid);
        return true;
    }
    return false;
}

bool SingleInstance::requestShow()
{
    QFile request(m_requestPath);
    if (request.open(QIODevice::WriteOnly) && request.write("show\n") == 5 && request.flush())
        return true;
    m_problem = QStringLiteral("Pavora bu ayar dosyasıyla zaten çalışıyor, ama penceresini gösterme isteği "
                               "yazılamadı (%1): %2")
                    .arg(QDir::toNativeSeparators(m_requestPath), request.errorString());
    return false;
}

SingleInstance::HandOver SingleInstance::handOver(int waitMs)
{
    if (!requestShow())
        return HandOver::Failed;
    // Waited in an event loop, so a holder in this very process (the tests) can answer.
    QEventLoop loop;
    QTimer step;
    step.setInterval(kHandOverStepMs);
    const QDeadlineTimer deadline(waitMs);
    bool taken = false;
    QObject::connect(&step, &QTimer::timeout, &loop, [&] {
        taken = !QFile::exists(m_requestPath);
        if (taken || deadline.hasExpired())
            loop.quit();
    });
    step.start();
    loop.exec();
    if (taken)
        return HandOver::Shown;
    // Nobody took it. A request left lying would be shown by whoever next holds the lock; one that the
    // holder takes just now has been removed by it, which is as good.
    QFile::remove(m_requestPath);
    qint64 pid = 0;
    QString host;
    QString app;
    m_lock.getLockInfo(&pid, &host, &app);
    if (takeOver()) {
        m_problem = QStringLiteral("Kilidi tutan süreç (%1) %2 saniyede yanıt vermedi; kilit devralındı")
                        .arg(pid)
                        .arg(waitMs / 1000.0);
        return HandOver::TakenOver;
    }
    m_problem = QStringLiteral("Pavora bu ayar dosyasıyla çalışıyor görünüyor (süreç %1, kilit %2), ama %3 "
                               "saniyede penceresini göstermedi. Çalışan Pavora'yı Görev Yöneticisi'nden "
                               "kapatıp yeniden başlatın.")
                    .arg(pid)
                    .arg(QDir::toNativeSeparators(m_lockPath))
                    .arg(waitMs / 1000.0);
    return HandOver::Failed;
}

void SingleInstance::watch()
{
    if (m_poll)
        return;
    m_poll = new QTimer(this);
    m_poll->setObjectName(QStringLiteral("ShowRequestTimer"));
    m_poll->setInterval(kPollMs);
    connect(m_poll, &QTimer::timeout, this, &SingleInstance::checkRequest);
    m_poll->start();
}

void SingleInstance::checkRequest()
{
    if (QFile::exists(m_requestPath) && QFile::remove(m_requestPath))
        Q_EMIT showRequested();
}

} // namespace pavora
