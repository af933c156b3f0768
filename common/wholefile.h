#pragma once

#include <QByteArray>
#include <QSaveFile>
#include <QString>

namespace pavora {

// Writes a file that replaces an existing one only once it has been written whole: the export files and
// the settings file. Every piece goes to the file at once (unbuffered), so a short write (disk full, a
// size limit) shows in its count rather than passing unseen in a flush; on any failure the new file is
// dropped, the old one stays as it was, and an Error says which file and why.
class WholeFile
{
public:
    // Creates the new file beside `path`; throws Error("Cannot create file ...") when it cannot.
    explicit WholeFile(const QString& path);
    WholeFile(const WholeFile&) = delete;
    WholeFile& operator=(const WholeFile&) = delete;

    // Throws Error("Cannot write file ...") with the system's reason.
    void write(const QByteArray& piece);
    // Puts the new file in place of the old; throws like write().
    void commit();

private:
    [[noreturn]] void fail();

    QString m_path;
    QSaveFile m_file;
};

} // namespace pavora
