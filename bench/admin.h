#pragma once

#include <QList>
#include <QString>
#include <QStringList>

struct st_mysql;

namespace pavora::bench {

// Root on the private server over its socket: loads the benchmark's data and reads the server's
// counters, beside (never through) the code being measured. Failures throw an Error.
class Admin
{
public:
    explicit Admin(const QString& socket);
    ~Admin();
    Admin(const Admin&) = delete;
    Admin& operator=(const Admin&) = delete;

    // One or more statements separated by ";".
    void exec(const QString& sql);
    QList<QStringList> rows(const QString& sql);
    QString scalar(const QString& sql);
    qint64 number(const QString& sql) { return scalar(sql).toLongLong(); }

    // Statements the account has run (information_schema.USER_STATISTICS, the server runs with
    // userstat=1): its SELECT, UPDATE and other commands together.
    qint64 userCommands(const QString& user);
    // The same for several accounts once the counts have settled: the server counts a statement only
    // after it has answered it, so a reading taken right after a client's last statement may miss it.
    QList<qint64> settledUserCommands(const QStringList& users);

private:
    st_mysql* m_mysql = nullptr;
};

} // namespace pavora::bench
