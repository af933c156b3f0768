#pragma once

#include "connection.h"
#include "logins.h"

#include <QString>
#include <QStringList>
#include <memory>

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
    // A wait on a lock that an ERP user holds; well under the statement time-out, so the agent gives
    // way long before a user's own statement would time out waiting on the agent.
    int lock = 5;
};

// The statements that follow every connect, by the server's product name (SQL_DBMS_NAME): on SQL
// Server a lock time-out (its default is to wait for ever) and the lowest deadlock priority, so that
// a deadlock with a user's session always ends the agent's side; on the MariaDB stand-in its own lock
// wait time-out, so the tests take the same paths. Other servers get none.
QStringList erpSessionStatements(const QString& dbmsName, const ErpTimeouts& timeouts);

// A statement of the agent lost to an ERP user's lock: SQL Server's lock time-out (1222) or deadlock
// (1205). The transaction it ran in is rolled back; the same work may well succeed at a later try.
class ErpLockConflict : public DbError
{
public:
    using DbError::DbError;
};

// The ERP database over the ODBC API (wide-character calls). A server that stops answering costs at
// most the login time-out at a connect and the statement time-out per statement. A statement that
// times out (HYT00) leaves the connection in use: SQL Server ends the statement, not the session. Only
// a lost link (SQLSTATE class 08, or the connection time-out HYT01) closes it, so the next statement
// connects afresh.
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
    // off; opens the connection if needed). Both ends switch autocommit back on. Any error inside the
    // transaction (a time-out, a lock conflict, a refused statement) rolls it back at once, before
    // anything else, so no lock of the agent outlives it; a link lost inside it leaves it undone by the
    // server. Either way the statements after it are refused until rollBack, so none of them runs as
    // if the transaction still held.
    void beginTransaction();
    // Throws when the transaction could not be committed; it is then rolled back (or the connection
    // closed, which undoes it).
    void commit();
    // Never throws: whatever fails here, closing the connection undoes the transaction just as well.
    void rollBack() noexcept;

    // Owns the environment and connection handles; defined in the source.
    struct Session;

protected:
    void doOpen() override;
    // Rolls back what is open, then disconnects. A driver that refuses to disconnect (SQL Server's
    // answer 25000 while a transaction is open) is rolled back and asked once more; if it still
    // refuses, the error is raised and the handles are kept, never freed while connected.
    void doClose() override;

private:
    void runStatement(const SqlText& sql, const std::vector<ParamValue>& values, ResultSet* result);
    void setAutocommit(bool on);
    // After an error inside the transaction: rolls it back on the server or, failing that, closes.
    void abandonTransaction() noexcept;
    void closeQuietly() noexcept;

    enum class Transaction
    {
        None,
        Open,
        RolledBack, // by an error inside it; refused until rollBack
        Lost
    };

    QString m_connectionString;
    ErpTimeouts m_timeouts;
    std::unique_ptr<Session> m_session;
    // A session whose disconnect was refused; another close tries it again.
    std::unique_ptr<Session> m_refused;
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
