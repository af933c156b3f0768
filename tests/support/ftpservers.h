#pragma once

// The two private FTP servers that scripts/test starts for the picture uploads: one in plain FTP, one
// that requires explicit TLS (its certificate from PAVORA_TEST_TLS_CA, for localhost and 127.0.0.1).
// Both have the account pavora / resim-parola; the plain one ends itself mid-upload, once, while
// its kill marker exists, and is started again at once.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QtGlobal>
#include <stdexcept>

namespace pavora::test {

inline QString ftpEnv(const char* name)
{
    const QString value = qEnvironmentVariable(name);
    if (value.isEmpty())
        throw std::runtime_error(std::string(name) + " is not set: run the tests through scripts/test");
        // Under Wine, a path of the host is a path of the drive Z:.
#ifdef Q_OS_WIN
    if (value.startsWith(u'/'))
        return QStringLiteral("Z:") + value;
#endif
    return value;
}

inline QString ftpUser()
{
    return QStringLiteral("pavora");
}
inline QString ftpPassword()
{
    return QStringLiteral("resim-parola");
}
inline QString plainFtpPort()
{
    return ftpEnv("PAVORA_TEST_FTP_PORT");
}
inline QString tlsFtpPort()
{
    return ftpEnv("PAVORA_TEST_FTPS_PORT");
}
// The folders the servers serve, as this process reaches them.
inline QString plainFtpRoot()
{
    return ftpEnv("PAVORA_TEST_FTP_ROOT");
}
inline QString tlsFtpRoot()
{
    return ftpEnv("PAVORA_TEST_FTPS_ROOT");
}
// Exists: the plain server's next upload ends the server after 64 KiB.
inline QString plainFtpKillMarker()
{
    return ftpEnv("PAVORA_TEST_FTP_KILL_MARKER");
}
// The plain server's log: every command it ran, one line each.
inline QString plainFtpLog()
{
    return ftpEnv("PAVORA_TEST_FTP_LOG");
}

} // namespace pavora::test
