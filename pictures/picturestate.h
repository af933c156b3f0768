#pragma once

#include "picturefolder.h"

#include <QHash>
#include <QString>

namespace pavora {

// What went up to which target: for every picture uploaded whole, its size and modification time at
// the scan before the upload. A picture whose size and time are as recorded needs no upload. Kept in a
// small text file beside the settings file, replaced whole at every change (WholeFile).
class PictureState
{
public:
    // The file beside the settings file: its name with the extension ".GORSEL" instead of ".INI".
    static QString pathFor(const QString& settingsPath);

    // Reads the file; a missing file, or one written for another target, counts as nothing uploaded.
    // A file that cannot be read or parsed line by line loses only its unreadable lines.
    void load(const QString& path, const QString& target);
    // Writes the file whole; throws Error when it cannot.
    void save();

    bool isUploaded(const LocalPicture& picture) const;
    void recordUploaded(const LocalPicture& picture);
    // Forgets a picture, so the next pass uploads it again.
    void forget(const QString& fileName);
    const QString& target() const { return m_target; }
    const QString& path() const { return m_path; }
    bool changed() const { return m_changed; }
    QStringList fileNames() const { return m_entries.keys(); }

private:
    struct Entry
    {
        qint64 size = 0;
        qint64 modified = 0;
    };
    QString m_path;
    QString m_target;
    QHash<QString, Entry> m_entries;
    bool m_changed = false;
};

} // namespace pavora
