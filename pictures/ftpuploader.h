#pragma once

#include "ftptarget.h"

#include <QString>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace pavora {

struct UploadOptions
{
    // Transfers at a time, each over a control connection of its own. On a distant server one file's
    // handful of round trips (data connection, TLS, STOR, the rename) costs more than its bytes; a few
    // connections in parallel keep the line busy meanwhile.
    int parallel = 8;
    // A PEM file of the authorities that may sign the server's certificate; empty: the system's.
    QString caFile;
    int connectTimeoutSeconds = 20;
    // A transfer that moves nothing for this long has failed (a server that stopped answering).
    int stallSeconds = 60;
};

struct UploadItem
{
    QString localPath;
    QString remoteName;
};

// Uploads files to one FTP folder with libcurl. Each file is written under a temporary name and renamed
// to its own once whole, so the web shop never serves a half-written picture; the rename replaces an
// older picture of the same name. Logged-in control connections stay open between files and between
// calls of upload(): no login per file.
class FtpUploader
{
public:
    FtpUploader(FtpTarget target, QString user, QString password, UploadOptions options = {});
    ~FtpUploader();
    FtpUploader(const FtpUploader&) = delete;
    FtpUploader& operator=(const FtpUploader&) = delete;

    // The name a file travels under until it is whole.
    static QString temporaryName(const QString& remoteName);

    // Uploads `items`, a few at a time (one thread per connection). `finished` hears of each item, by
    // its index, once its transfer has ended: with an empty text when it is whole under its name, else
    // the reason; it and `stop` are called one at a time, from any of those threads. Once `stop`
    // answers true no further item starts; those under way finish. Returns when none is under way.
    // A connection the server refuses or cannot be reached ends its thread after one failed file; one
    // refused while others work (a host's limit of connections per account) gives its file back to
    // them, and later calls use no more connections than worked. Never throws for a failed transfer.
    void upload(const std::vector<UploadItem>& items,
                const std::function<void(size_t index, const QString& error)>& finished,
                const std::function<bool()>& stop);

    const FtpTarget& target() const { return m_target; }

private:
    struct Slot;
    struct Impl;
    std::pair<int, QString> send(Slot& slot, const UploadItem& item); // the library's code and text
    FtpTarget m_target;
    std::unique_ptr<Impl> m_impl;
};

} // namespace pavora
