/*
 * Keeps, for one upload target, the size and modification time of each picture last uploaded
 * whole, and reads and writes them as text. The file holds a header line naming the target, then
 * one tab-separated size, time and name line per picture. load must come before save, since save
 * writes to the path and target that load stored.
 */
#include "picturestate.h"

#include "wholefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace pavora {

namespace {
const QByteArray kTargetPrefix = "# hedef ";
}

QString PictureState::pathFor(const QString& settingsPath)
{
    const QFileInfo info(settingsPath);
    // completeBaseName drops only the last suffix: settings at dir/AYAR.INI give dir/AYAR.GORSEL.
    return info.dir().filePath(info.completeBaseName() + QStringLiteral(".GORSEL"));
}

void PictureState::load(const QString& path, const QString& target)
{
    m_path = path;
    m_target = target;
    m_entries.clear();
    m_changed = false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QList<QByteArray> lines = file.readAll().split('\n');
    // Uploads to another server or folder are no uploads to this one.
    if (lines.isEmpty() || lines.front().trimmed() != kTargetPrefix + target.toUtf8()) {
        // Marked changed so the next save rewrites the file with this target's header and no
        // entries.
        m_changed = true;
        return;
    }
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QList<QByteArray> fields = lines[i].split('\t');
        // Lines without exactly three fields, such as the empty one after the final newline, are
        // skipped; a repeated name keeps its last line.
        if (fields.size() != 3)
            continue;
        bool sizeOk = false, timeOk = false;
        const Entry entry{fields[0].toLongLong(&sizeOk), fields[1].toLongLong(&timeOk)};
        if (sizeOk && timeOk && !fields[2].isEmpty())
            m_entries.insert(QString::fromUtf8(fields[2]), entry);
    }
}

void PictureState::save()
{
    QByteArray text = kTargetPrefix + m_target.toUtf8() + '\n';
    QStringList names = m_entries.keys();
    names.sort();
    for (const QString& name : names) {
        const Entry& e = m_entries[name];
        text +=
            QByteArray::number(e.size) + '\t' + QByteArray::number(e.modified) + '\t' + name.toUtf8() + '\n';
    }
    WholeFile file(m_path);
    file.write(text);
    file.commit();
    // Reached only after commit returns, so a failed write leaves the state changed and the next
    // pass tries again.
    m_changed = false;
}

bool PictureState::isUploaded(const LocalPicture& picture) const
{
    const auto it = m_entries.constFind(picture.fileName);
    return it != m_entries.constEnd() && it->size == picture.size && it->modified == picture.modified;
}

void PictureState::recordUploaded(const LocalPicture& picture)
{
    m_entries.insert(picture.fileName, {picture.size, picture.modified});
    m_changed = true;
}

void PictureState::forget(const QString& fileName)
{
    if (m_entries.remove(fileName))
        m_changed = true;
}

} // namespace pavora
