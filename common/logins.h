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
};

} // namespace pavora
