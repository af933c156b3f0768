/*
 * Builds the ODBC connection string for the ERP login, either through a data source named like the
 * server or through a driver picked from a fixed preference list. The overload without lists asks
 * the driver manager for both. Every user value passes through odbcValue.
 */
#include "erpconnection.h"

#include "odbcapi.h"

namespace pavora {

namespace {

// ODBC's brace form for values that would otherwise break the string or inject keys into it.
QString odbcValue(const QString& value)
{
    // Braces are added for a separator, a brace, an equals sign, or leading or trailing white
    // space. An empty value stays bare.
    const bool needsBraces = value.contains(u';') || value.contains(u'{') || value.contains(u'}') ||
                             value.contains(u'=') ||
                             (!value.isEmpty() && (value.front().isSpace() || value.back().isSpace()));
    if (!needsBraces)
        return value;
    QString quoted = value;
    // Inside braces a closing brace is doubled, so "a}b" becomes "{a}}b}" while "a;b" becomes
    // "{a;b}".
    quoted.replace(QStringLiteral("}"), QStringLiteral("}}"));
    return u'{' + quoted + u'}';
}

// "." or "(local)" before an optional "\instance" means this machine.
QString serverName(const QString& server)
{
    // Only the part before the first backslash is compared, so "(LOCAL)\inst" becomes
    // "localhost\inst".
    const qsizetype slash = server.indexOf(u'\\');
    const QString host = slash < 0 ? server : server.left(slash);
    const QString rest = slash < 0 ? QString() : server.mid(slash);
    if (host == u"." || host.compare(u"(local)", Qt::CaseInsensitive) == 0)
        return QStringLiteral("localhost") + rest;
    return server;
}

QStringList listNames(bool drivers)
{
    QStringList out;
    SQLHENV env = SQL_NULL_HENV;
    // A failed environment allocation yields an empty list, not an error.
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env)))
        return out;
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    // The first call starts the list and later calls continue it. The loop stops at the first call
    // that does not succeed, and the end of the list counts as one.
    SQLUSMALLINT direction = SQL_FETCH_FIRST;
    for (;;) {
        SQLWCHAR name[512];
        SQLWCHAR attributes[2048];
        SQLSMALLINT nameLength = 0, attributesLength = 0;
        const SQLRETURN rc =
            drivers ? SQLDriversW(env, direction, name, SQLSMALLINT(std::size(name)), &nameLength, attributes,
                                  SQLSMALLINT(std::size(attributes)), &attributesLength)
                    : SQLDataSourcesW(env, direction, name, SQLSMALLINT(std::size(name)), &nameLength,
                                      attributes, SQLSMALLINT(std::size(attributes)), &attributesLength);
        if (!SQL_SUCCEEDED(rc))
            break;
        // A cut-short name can report more than the buffer holds, so the length is capped below
        // the terminator.
        out << QString::fromUtf16(reinterpret_cast<const char16_t*>(name),
                                  std::min<qsizetype>(nameLength, qsizetype(std::size(name)) - 1));
        direction = SQL_FETCH_NEXT;
    }
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    return out;
}

} // namespace

QString erpOdbcConnectionString(const ErpLogin& login, const QStringList& dataSources,
                                const QStringList& drivers)
{
    // Without a user name, the server is reached as the Windows account the agent runs under.
    const QString credentials =
        login.SQLKull.isEmpty()
            ? QStringLiteral("Trusted_Connection=yes;DATABASE=%1").arg(odbcValue(login.SQLDB))
            : QStringLiteral("UID=%1;PWD=%2;DATABASE=%3")
                  .arg(odbcValue(login.SQLKull), odbcValue(login.SQLPass), odbcValue(login.SQLDB));
    // The match is exact and case-sensitive. A hit skips both driver choice and the localhost
    // rewrite.
    if (dataSources.contains(login.SQLSunucu))
        return QStringLiteral("DSN=%1;%2").arg(odbcValue(login.SQLSunucu), credentials);

    // With drivers 17 and 18 both installed, 18 wins. If none is installed, the last name is used
    // anyway.
    static const QStringList preferred = {QStringLiteral("ODBC Driver 18 for SQL Server"),
                                          QStringLiteral("ODBC Driver 17 for SQL Server"),
                                          QStringLiteral("FreeTDS"), QStringLiteral("SQL Server")};
    QString driver = QStringLiteral("SQL Server");
    for (const QString& candidate : preferred) {
        if (drivers.contains(candidate)) {
            driver = candidate;
            break;
        }
    }
    QString s = QStringLiteral("DRIVER={%1};SERVER=%2;%3")
                    .arg(driver, odbcValue(serverName(login.SQLSunucu)), credentials);
    // These options follow the credentials and apply only to the two drivers named.
    if (driver == u"FreeTDS")
        s += QStringLiteral(";TDS_Version=7.4;ClientCharset=UTF-8");
    else if (driver == u"ODBC Driver 18 for SQL Server")
        s += QStringLiteral(";TrustServerCertificate=yes");
    return s;
}

QString erpOdbcConnectionString(const ErpLogin& login)
{
    return erpOdbcConnectionString(login, listNames(false), listNames(true));
}

} // namespace pavora
