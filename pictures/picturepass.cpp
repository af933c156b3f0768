/*
 * Runs one upload pass. It scans the picture folder and loads the upload record for this server
 * folder and account. It then drops the records of pictures belonging to pushed cards and uploads
 * every picture whose size or time differs from its record. run wraps runOrThrow and turns an
 * Error or std::exception into the result's error text. The loaded record and the FTP uploader
 * carry over between passes; each picture reported whole is recorded, and the record is saved once
 * at the end if it changed.
 */
#include "picturepass.h"

#include "error.h"

#include <QDir>
#include <QSet>

namespace pavora {

PicturePass::PicturePass(QString statePath, UploadOptions options)
    : m_statePath(std::move(statePath)), m_options(std::move(options))
{
}

PicturePass::~PicturePass() = default;

PassResult PicturePass::run(const PictureSettings& settings, const QStringList& pushedCards,
                            const Progress& progress, const std::function<bool()>& stop)
{
    try {
        return runOrThrow(settings, pushedCards, progress, stop);
    } catch (const Error& e) {
        PassResult result;
        result.error = e.message();
        return result;
    } catch (const std::exception& e) {
        PassResult result;
        result.error = QString::fromUtf8(e.what());
        return result;
    }
}

PassResult PicturePass::runOrThrow(const PictureSettings& settings, const QStringList& pushedCards,
                                   const Progress& progress, const std::function<bool()>& stop)
{
    PassResult result;
    const FtpTarget target = parseFtpTarget(settings.server);
    const QString folder = pictureFolder(settings.folder);
    const FolderScan scan = scanPictureFolder(folder);
    result.skipped = scan.skipped;

    // What was uploaded counts for one server folder and account only.
    const QString key = target.folderUrl + u' ' + settings.user;
    // Reloads only on the first pass or when the server folder or user differs; otherwise the
    // in-memory record carries over, with whatever earlier passes recorded.
    if (!m_stateLoaded || m_state.target() != key) {
        m_state.load(m_statePath, key);
        m_stateLoaded = true;
    }
    // A push of every card hands over every code: looked up by the codes a picture's name can stand
    // for, not compared one by one.
    QSet<QString> pushed;
    for (const QString& kod : pushedCards)
        pushed.insert(kod.toCaseFolded());
    // A recorded name is forgotten when any code it can stand for matches a pushed code
    // case-folded and isPictureOfCard confirms it, so the scan below treats it as not uploaded.
    for (const QString& name : m_state.fileNames()) {
        for (const QString& kod : cardCodesOf(name)) {
            if (pushed.contains(kod.toCaseFolded()) && isPictureOfCard(name, kod)) {
                m_state.forget(name);
                break;
            }
        }
    }

    // due and items stay index-aligned, so the callback's index into items picks the same picture
    // in due; the pointers stay valid because scan outlives the upload.
    std::vector<const LocalPicture*> due;
    std::vector<UploadItem> items;
    const QDir dir(folder);
    for (const LocalPicture& picture : scan.pictures) {
        if (m_state.isUploaded(picture))
            continue;
        due.push_back(&picture);
        items.push_back({dir.filePath(picture.fileName), picture.remoteName});
    }

    if (!items.empty()) {
        // The password is part of the key, so changing only the password also builds a new
        // uploader.
        const QString uploaderKey = key + u'\n' + settings.password;
        if (!m_uploader || m_uploaderKey != uploaderKey) {
            m_uploader.reset();
            m_uploader = std::make_unique<FtpUploader>(target, settings.user, settings.password, m_options);
            m_uploaderKey = uploaderKey;
        }
        const int total = static_cast<int>(items.size());
        int done = 0;
        QString firstError;
        if (progress)
            progress(0, total);
        m_uploader->upload(
            items,
            [&](size_t index, const QString& error) {
                ++done;
                if (error.isEmpty()) {
                    m_state.recordUploaded(*due[index]);
                    ++result.uploaded;
                } else {
                    if (firstError.isEmpty())
                        firstError = QStringLiteral("%1: %2").arg(due[index]->fileName, error);
                    ++result.failed;
                }
                if (progress)
                    progress(done, total);
            },
            stop);
        // Items that got no callback were not tried after a stop: with 10 items and a stop after 4
        // callbacks, left is 6.
        result.left = total - done;
        if (result.failed > 0)
            result.error =
                result.failed == 1
                    ? QStringLiteral("Görsel gönderilemedi: %1").arg(firstError)
                    : QStringLiteral("%1 Görsel gönderilemedi. İlki %2").arg(result.failed).arg(firstError);
    }
    if (m_state.changed()) {
        try {
            m_state.save();
        } catch (const Error& e) {
            // The pictures are up; at worst the next pass sends them again.
            if (result.error.isEmpty())
                result.error = e.message();
        }
    }
    return result;
}

} // namespace pavora
