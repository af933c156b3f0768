#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace pavora {

// One picture of the picture folder as a scan found it.
struct LocalPicture
{
    QString fileName;   // as in the folder
    QString remoteName; // on the server: the same name, its extension in lower case
    qint64 size = 0;
    qint64 modified = 0; // last modification, milliseconds since the epoch (UTC)
};

struct FolderScan
{
    std::vector<LocalPicture> pictures; // in file-name order
    int skipped = 0;                    // files that are no picture, left alone
};

// A file is a picture when its extension is .jpg, .jpeg, .png, .webp or .gif, in any letter case, and
// something stands before it.
bool isPictureName(const QString& fileName);
// The name on the server: the extension in lower case, the rest as it is.
QString remotePictureName(const QString& fileName);
// The codes whose picture this can be: the name without its extension, and without a further "_N".
QStringList cardCodesOf(const QString& fileName);
// Whether the picture belongs to the stock card `kod`: its name without the extension is the code, or
// the code followed by "_2", "_3", ... Letter case counts as little as it does in Windows file names.
bool isPictureOfCard(const QString& fileName, const QString& kod);

// The folder that the setting GorselYolu names. The settings window's button picks a file, so a path
// that names an existing file stands for the folder it lies in.
QString pictureFolder(const QString& setting);

// The files directly in `folder` (no subfolders). Throws Error when the folder cannot be read.
FolderScan scanPictureFolder(const QString& folder);

} // namespace pavora
