/*
 * Drives picture passes from the main thread. tick starts a PicturePass on a worker thread created
 * by the first tick that has a folder. The pass's progress and result come back as queued calls on
 * this object's thread. A shared atomic flag carries stop requests into the running pass, and card
 * codes pushed between passes are handed to the next one.
 */
#include "picturesync.h"

#include <QThread>

namespace pavora {

PictureSync::PictureSync(QString statePath, UploadOptions options, QObject* parent)
    : QObject(parent), m_statePath(std::move(statePath)), m_options(std::move(options))
{
    qRegisterMetaType<PassResult>();
}

PictureSync::~PictureSync()
{
    if (!m_thread)
        return;
    m_stop->store(true);
    m_thread->quit();
    // quit ends the worker's event loop only after a running pass returns, since the pass runs
    // inside a call queued on that loop.
    m_thread->wait();
    delete m_worker;
    delete m_thread;
}

void PictureSync::stop()
{
    m_stop->store(true);
}

void PictureSync::cardsPushed(const QStringList& kods)
{
    // Pushes made before the first pass has started the thread are dropped.
    if (m_thread)
        m_pushed += kods;
}

void PictureSync::tick(const PictureSettings& settings)
{
    if (settings.folder.trimmed().isEmpty()) {
        // Pushes while no folder is set have no pictures to send again.
        m_pushed.clear();
        return;
    }
    // A tick while a pass runs or after a stop keeps the pending pushes for a later pass.
    if (m_running || m_stop->load())
        return;
    if (!m_thread) {
        m_thread = new QThread;
        m_thread->setObjectName(QStringLiteral("PictureUploads"));
        m_worker = new QObject;
        m_worker->moveToThread(m_thread);
        m_pass = std::make_unique<PicturePass>(m_statePath, m_options);
        m_thread->start();
    }
    m_running = true;
    const QStringList pushed = std::exchange(m_pushed, {});
    PicturePass* pass = m_pass.get();
    auto stopFlag = m_stop;
    // The pass runs on the worker's thread; only it touches `pass`, one pass at a time.
    QMetaObject::invokeMethod(m_worker, [this, pass, settings, pushed, stopFlag] {
        const PassResult result = pass->run(
            settings, pushed,
            [this](int done, int total) {
                QMetaObject::invokeMethod(
                    this, [this, done, total] { Q_EMIT progress(done, total); }, Qt::QueuedConnection);
            },
            [stopFlag] { return stopFlag->load(); });
        QMetaObject::invokeMethod(
            this, [this, result] { finished(result); }, Qt::QueuedConnection);
    });
}

void PictureSync::finished(const PassResult& result)
{
    m_running = false;
    QString note;
    if (result.skipped >= 0 && result.skipped != m_lastSkipped) {
        // No note while the count stays zero: skipped 0 after -1 notes nothing, 3 then notes 3,
        // and a later 0 notes 0.
        if (result.skipped > 0 || m_lastSkipped > 0)
            note = QStringLiteral("Görsel klasöründe görsel olmayan %1 dosya atlandı.").arg(result.skipped);
        m_lastSkipped = result.skipped;
    }
    Q_EMIT passFinished(result, note);
}

} // namespace pavora
