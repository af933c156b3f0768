#pragma once

#include "ftpuploader.h"
#include "picturestate.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace pavora {

// The settings values a pass reads: FTPSunucu, FTPKull, FTPPass, GorselYolu.
struct PictureSettings
{
    QString server, user, password, folder;
};

struct PassResult
{
    int uploaded = 0; // whole under their names on the server
    int failed = 0;   // tried and not whole there: tried again by the next pass
    int left = 0;     // not tried because a stop was asked for
    int skipped = -1; // files of the folder that are no picture; -1 when the folder was not read
    QString error;    // empty when the pass went through
};

// One pass over the picture folder: uploads the pictures that are new or changed since their last
// upload to the same target, and those of the cards pushed since the last pass, and records each
// picture once it is whole on the server. Synchronous; the worker thread of PictureSync runs it.
// Never throws: a fault is the result's error text.
class PicturePass
{
public:
    explicit PicturePass(QString statePath, UploadOptions options = {});
    ~PicturePass();

    using Progress = std::function<void(int done, int total)>;
    PassResult run(const PictureSettings& settings, const QStringList& pushedCards, const Progress& progress,
                   const std::function<bool()>& stop);

private:
    PassResult runOrThrow(const PictureSettings& settings, const QStringList& pushedCards,
                          const Progress& progress, const std::function<bool()>& stop);

    QString m_statePath;
    UploadOptions m_options;
    PictureState m_state;
    bool m_stateLoaded = false;
    std::unique_ptr<FtpUploader> m_uploader;
    QString m_uploaderKey;
};

} // namespace pavora
