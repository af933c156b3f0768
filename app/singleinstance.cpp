#include "singleinstance.h"

#include <QDir>
#include <QFile>
#include <QTimer>

namespace pavora {

SingleInstance::SingleInstance(const QString& settingsPath, QObject* parent)
    : QObject(parent), m_lockPath(lockPathFor(settingsPath)), m_requestPath(requestPathFor(settingsPath)),
      m_lock(m_lockPath)
{
    // The agent holds its lock for months: only a lock whose process is gone counts as stale, never an
    // old one (QLockFile's default would call any lock older than 30 s stale).
    m_lock.setStaleLockTime(0);
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::lockPathFor(const QString& settingsPath)
{
    return QDir::cleanPath(QDir(settingsPath).absolutePath()) + QStringLiteral(".lock");
}

QString SingleInstance::requestPathFor(const QString& settingsPath)
{
    return QDir::cleanPath(QDir(settingsPath).absolutePath()) + QStringLiteral(".show");
}

bool SingleInstance::acquire()
{
    if (m_lock.tryLock(0)) {
        // A request left over from before this start is not for us. Removed here, not when watching
        // starts: a second start may ask as soon as it sees the lock, while the windows are still built.
        QFile::remove(m_requestPath);
        return true;
    }
    if (m_lock.error() == QLockFile::LockFailedError)
        return false;
    m_problem = QStringLiteral("Kilit dosyası oluşturulamadı (%1); tek kopya denetimi yapılamıyor")
                    .arg(QDir::toNativeSeparators(m_lockPath));
    return true;
}

void SingleInstance::requestShow() const
{
    QFile request(m_requestPath);
    if (request.open(QIODevice::WriteOnly))
        request.write("show\n");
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
