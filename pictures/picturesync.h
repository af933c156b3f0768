#pragma once

#include "picturepass.h"

#include <QObject>
#include <QStringList>
#include <atomic>
#include <memory>

class QThread;

namespace pavora {

// The pictures' side of the change-queue cycle, for the main window: tick() starts a pass on a worker
// thread of its own and returns at once; what the pass did comes back as queued signals on the
// caller's thread. The thread, the state file and the FTP library are touched only once a tick finds
// a picture folder set.
class PictureSync : public QObject
{
    Q_OBJECT
public:
    explicit PictureSync(QString statePath, UploadOptions options = {}, QObject* parent = nullptr);
    // Asks a running pass to stop and waits for it: the transfers under way finish first.
    ~PictureSync() override;

    // The state file's path (PictureState::pathFor); read when the first pass starts.
    void setStatePath(const QString& path) { m_statePath = path; }

    // One tick: with an empty folder nothing; while a pass is running nothing (the next tick looks
    // again); else a pass with these values.
    void tick(const PictureSettings& settings);
    // Cards just written to the web: their pictures go up again with the next pass.
    void cardsPushed(const QStringList& kods);
    // "Çıkış": no file starts after this; the transfers under way finish.
    void stop();

    bool passRunning() const { return m_running; }
    bool threadStarted() const { return m_thread != nullptr; }

Q_SIGNALS:
    void progress(int done, int total);
    // A pass has ended. `skippedNote` is set when the number of files that are no picture differs
    // from the last pass's: one history line, not one per tick.
    void passFinished(const pavora::PassResult& result, const QString& skippedNote);

private:
    void finished(const PassResult& result);

    QString m_statePath;
    UploadOptions m_options;
    QThread* m_thread = nullptr;
    QObject* m_worker = nullptr; // lives on m_thread
    std::unique_ptr<PicturePass> m_pass;
    std::shared_ptr<std::atomic<bool>> m_stop = std::make_shared<std::atomic<bool>>(false);
    QStringList m_pushed;
    bool m_running = false;
    int m_lastSkipped = -1;
};

} // namespace pavora

Q_DECLARE_METATYPE(pavora::PassResult)
