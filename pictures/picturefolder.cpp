/*
 * Decides which files in the picture folder are pictures, which stock card codes a picture name
 * can belong to, and under what name it goes to the server. It also lists the folder's pictures
 * with their size and modification time. All name checks share extensionStart, so they agree on
 * where the extension begins.
 */
#include "picturefolder.h"

#include "error.h"

#include <QDir>
#include <QFileInfo>

namespace pavora {

namespace {
int extensionStart(const QString& fileName)
{
    const int dot = fileName.lastIndexOf(u'.');
    // A leading dot is no extension: ".png" gives -1 and "a.png" gives 1.
    return dot > 0 ? dot : -1;
}
} // namespace

bool isPictureName(const QString& fileName)
{
    const int dot = extensionStart(fileName);
    if (dot < 0)
        return false;
    const QString ext = fileName.mid(dot + 1).toLower();
    return ext == u"jpg" || ext == u"jpeg" || ext == u"png" || ext == u"webp" || ext == u"gif";
}

QString remotePictureName(const QString& fileName)
{
    const int dot = extensionStart(fileName);
    // "Kod.JPG" becomes "Kod.jpg"; a name with no extension stays as it is.
    return dot < 0 ? fileName : fileName.left(dot) + fileName.mid(dot).toLower();
}

bool isPictureOfCard(const QString& fileName, const QString& kod)
{
    const int dot = extensionStart(fileName);
    if (dot < 0 || kod.isEmpty() || !isPictureName(fileName))
        return false;
    const QString base = fileName.left(dot);
    if (base.compare(kod, Qt::CaseInsensitive) == 0)
        return true;
    if (base.size() < kod.size() + 2 || !base.startsWith(kod, Qt::CaseInsensitive) ||
        base[kod.size()] != u'_')
        return false;
    bool number = false;
    const int n = base.mid(kod.size() + 1).toInt(&number);
    // For kod "ABC", "abc_2.jpg" matches, while "ABC_1" and "ABC_02" do not, so each number has
    // one spelling.
    return number && n >= 2 && base[kod.size() + 1] != u'0';
}

QString pictureFolder(const QString& setting)
{
    const QString path = setting.trimmed();
    const QFileInfo info(path);
    return info.isFile() ? info.absolutePath() : path;
}

QStringList cardCodesOf(const QString& fileName)
{
    const int dot = extensionStart(fileName);
    if (dot < 0)
        return {};
    const QString base = fileName.left(dot);
    QStringList codes{base};
    const int underscore = base.lastIndexOf(u'_');
    // "A_B_3.png" gives A_B_3 and A_B. The suffix need not be a number, and a name starting with
    // '_' is not split.
    if (underscore > 0)
        codes << base.left(underscore);
    return codes;
}

FolderScan scanPictureFolder(const QString& folder)
{
    const QDir dir(folder);
    if (!dir.exists() || !dir.isReadable())
        throw Error(QStringLiteral("Görsel klasörü okunamıyor: %1").arg(QDir::toNativeSeparators(folder)));
    FolderScan scan;
    // Hidden and system files are listed too, so each file is either a picture or counted as
    // skipped.
    const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo& info : entries) {
        const QString name = info.fileName();
        // A name that cannot travel on one line of the control connection is no picture name.
        if (!isPictureName(name) || name.contains(u'\n') || name.contains(u'\r')) {
            ++scan.skipped;
            continue;
        }
        scan.pictures.push_back(
            {name, remotePictureName(name), info.size(), info.lastModified().toMSecsSinceEpoch()});
    }
    return scan;
}

} // namespace pavora
