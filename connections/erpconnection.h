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

    // The statements between beginTransaction and commit or rollBack form one transaction (autocommit
    // off; opens the connection if needed). Both ends switch autocommit back on. A link lost inside the
    // transaction leaves it undone by the server; the statements after it are refused until rollBack,
    // so none of them runs on a fresh connection as if the transaction still held.
    void beginTransaction();
    // Throws when the transaction could not be committed; the connection is then closed, which undoes it.
    void commit();
    // Never throws: whatever fails here, closing the connection undoes the transaction just as well.
    void rollBack() noexcept;

protected:
    void doOpen() override;
    void doClose() override;

private:
    void runStatement(const SqlText& sql, const std::vector<ParamValue>& values, ResultSet* result);
    void setAutocommit(bool on);

    enum class Transaction
    {
        None,
        Open,
        Lost
    };

    QString m_connectionString;
    ErpTimeouts m_timeouts;
    void* m_env = nullptr; // SQLHENV
    void* m_dbc = nullptr; // SQLHDBC
    Transaction m_transaction = Transaction::None;
};

// One ERP transaction for the length of a scope: rolled back unless committed.
class ErpTransaction
{
public:
    explicit ErpTransaction(ErpConnection& connection) : m_connection(connection)
    {
        m_connection.beginTransaction();
    }
    ~ErpTransaction()
    {
        if (m_open)
            m_connection.rollBack();
    }
    ErpTransaction(const ErpTransaction&) = delete;
    ErpTransaction& operator=(const ErpTransaction&) = delete;

    void commit()
    {
        m_open = false;
        m_connection.commit();
    }
    void rollBack()
    {
        m_open = false;
        m_connection.rollBack();
    }

private:
    ErpConnection& m_connection;
    bool m_open = true;
};

} // namespace pavora
