#pragma once

#include <QString>

namespace pavora {

// Where the pictures go, from the setting FTPSunucu:
//   host, host:port, host/path, host:port/path   FTP with explicit TLS (AUTH TLS), which the server must
//                                                 accept: the password never travels in clear
//   ftp://host[:port][/path]                      plain FTP, the user's explicit choice
//   ftps://host[:port][/path]                     FTP over implicit TLS (port 990 unless given)
struct FtpTarget
{
    enum class Security
    {
        ExplicitTls,
        ImplicitTls,
        Plain,
    };
    QString folderUrl; // scheme, host, port and folder, ending in "/"; the folder path percent-encoded
    Security security = Security::ExplicitTls;

    // The folder URL as a user reads it (no password ever is part of it).
    QString display() const { return folderUrl; }
};

// Throws Error for an empty server, a scheme other than those above, or a text that is no host.
FtpTarget parseFtpTarget(const QString& server);

} // namespace pavora
