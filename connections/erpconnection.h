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

// The ERP database over the ODBC API (wide-character calls), with a 15 s login timeout.
class ErpConnection : public Connection
{
public:
    ErpConnection();
    ~ErpConnection() override;

    void setConnectionString(const QString& odbc) { m_connectionString = odbc; }
    const QString& connectionString() const { return m_connectionString; }

    void run(const SqlText& sql, const std::vector<ParamValue>& values, ResultSet* result) override;

protected:
    void doOpen() override;
    void doClose() override;

private:
    void runStatement(const SqlText& sql, const std::vector<ParamValue>& values, ResultSet* result);

    QString m_connectionString;
    void* m_env = nullptr; // SQLHENV
    void* m_dbc = nullptr; // SQLHDBC
};

} // namespace pavora
