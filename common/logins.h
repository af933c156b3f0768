#pragma once

#include <QString>

namespace pavora {

// The two database logins, named after their settings keys. Fill them with designated initialisers
// (ErpLogin{.SQLSunucu = ..., ...}): several values are often the same text, and a swapped position
// would pass unnoticed.

// The ERP values copied from the settings at every connect attempt.
struct ErpLogin
{
    QString SQLSunucu;
    QString SQLKull;
    QString SQLPass;
    QString SQLDB;
    QString QoFirma;
};

// The web account copied from the settings at every load.
struct WebLogin
{
    QString SrvName;
    QString SrvUser;
    QString SrvPass;
    QString SrvDB;
    // "0" or empty: plain; "1": TLS required; "2": TLS required and the server's certificate checked
    // against the system's trusted authorities and the host name. Applied with the rest of the login.
    QString SrvTLS = QString();
    // "0": the plain client protocol; "1": the compressed one; anything else (no key): compressed
    // unless SrvName names this machine, where compressing only costs CPU time.
    QString SrvSikistirma = QString();
};

// Whether SrvName is this machine for the client library: empty means its default, "localhost", and
// "." a named pipe on Windows.
inline bool namesThisMachine(const QString& srvName)
{
    const QString host = srvName.trimmed();
    return host.isEmpty() || host == u'.' ||
           host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 ||
           host.startsWith(QLatin1String("127.")) || host == QLatin1String("::1");
}

// Whether the web connection uses the compressed client protocol.
inline bool webCompression(const QString& srvSikistirma, const QString& srvName)
{
    const QString text = srvSikistirma.trimmed();
    if (text == u'0')
        return false;
    if (text == u'1')
        return true;
    return !namesThisMachine(srvName);
}
inline bool webCompression(const WebLogin& login)
{
    return webCompression(login.SrvSikistirma, login.SrvName);
}

} // namespace pavora
