#pragma once

#include "connection.h"
#include "logins.h"

#include <QString>
#include <QStringList>

namespace pavora {

// Maps the ERP login onto an ODBC connection string. `dataSources` are the names the driver manager
// knows, `drivers` the installed driver names; a data source named exactly like the server wins,
// otherwise the first installed SQL Server driver is chosen. Values are brace-quoted where needed.
QString erpOdbcConnectionString(const ErpLogin& login, const QStringList& dataSources,
                                const QStringList& drivers);
// The same, asking the ODBC driver manager for its data sources and drivers.
QString erpOdbcConnectionString(const ErpLogin& login);

// How long the ERP side waits for a server before it gives up, in seconds.
struct ErpTimeouts
{
    int login = 15;
    int statement = 30; // every statement, as SQL Server's own clients do by default
};

// The ERP database over the ODBC API (wide-character calls). A server that stops answering costs at
// most the login time-out at a connect and the statement time-out per statement; a statement that
// times out gives the connection up, so the next one connects afresh.
class ErpConnection : public Connection
{
public:
    ErpConnection();
    ~ErpConnection() override;

    void setConnectionString(const QString& odbc) { m_connectionString = odbc; }
    const QString& connectionString() const { return m_connectionString; }
    // Tests shorten the time-outs; they take effect at the next connect.
    void setTimeouts(const ErpTimeouts& timeouts) { m_timeouts = timeouts; }
    const ErpTimeouts& timeouts() const { return m_timeouts; }

    void run(const SqlText& sql, const std::vector<ParamValue>& values, ResultSet* result) override;

protected:
    void doOpen() override;
    void doClose() override;

private:
    void runStatement(const SqlText& sql, const std::vector<ParamValue>& values, ResultSet* result);

    QString m_connectionString;
    ErpTimeouts m_timeouts;
    void* m_env = nullptr; // SQLHENV
    void* m_dbc = nullptr; // SQLHDBC
};

} // namespace pavora
