#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Test access to the private MariaDB server that scripts/test starts. Everything here goes through
// one admin connection (root over the server's socket), never through the code under test. Every
// failure throws std::runtime_error carrying the server's message.
namespace pavora::test {

// ---- Names of the test environment

struct Account
{
    QString user;
    QString password;
    QString database;
};

Account erpAccount();      // erp / erp on pavora_erp, reached through the ODBC data source
Account webAccount();      // web / web on pavora_web
Account webStartAccount(); // the web connection's built-in start account and its database
QString erpDsn();          // ODBC data source of the ERP database (PAVORA_TEST_DSN)
QString erpDatabase();     // "pavora_erp"
QString webDatabase();     // "pavora_web"
QString socketPath();      // the server's socket (PAVORA_TEST_SOCKET)
int port();                // the server's TCP port on 127.0.0.1 (PAVORA_TEST_PORT)
// The server offers TLS with a certificate for 127.0.0.1 from a throw-away authority (PAVORA_TEST_TLS_CA);
// another authority signed nothing of it (PAVORA_TEST_TLS_OTHER_CA). A second server offers no TLS.
QString tlsCaFile();
QString otherCaFile();
QString plainSocketPath();     // PAVORA_TEST_PLAIN_SOCKET
int plainPort();               // PAVORA_TEST_PLAIN_PORT: its TCP port on 127.0.0.1, for Windows builds
QString plainGeneralLogPath(); // PAVORA_TEST_PLAIN_GENERAL_LOG
QString fixturePath(const QString& name);

// ---- Files

// The file's bytes; the text "<no file>" when it cannot be read, so a comparison shows the reason.
QByteArray readBytes(const QString& path);
// Replaces the file's content with these bytes.
void writeBytes(const QString& path, const QByteArray& bytes);

#ifdef Q_OS_UNIX
// While it lives, files of this process may grow to `bytes` only: a write beyond fails (EFBIG) instead
// of ending the process with SIGXFSZ.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(qint64 bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    qint64 m_oldSoftLimit = 0;
    void (*m_oldHandler)(int) = nullptr;
};
#endif

// ---- Known state

// Drops every table and view of the ERP database and recreates them from tests/fixtures/erp.sql.
void resetErp();
// Drops every table of the given database and recreates the web tables from tests/fixtures/web.sql.
void resetWeb(const QString& db = QStringLiteral("pavora_web"));

// ---- Admin statements

// Runs one or more statements (separated by ";") in db; an empty db runs without a default database.
void exec(const QString& db, const QString& sql);
// The rows of the first result set: NULL gives a null QString, BIT columns their value in decimal
// ("0" / "1" for BIT(1)), everything else the server's text form.
QList<QStringList> rows(const QString& db, const QString& sql);
// First column of the first row; a null QString when there is no row.
QString scalar(const QString& db, const QString& sql);
// The text as a quoted SQL string literal, escaped for the admin connection.
QString quote(const QString& text);

// ---- What clients sent (the server's general log)

struct LogEntry
{
    qint64 offset = 0; // where the entry starts in the log file
    quint64 thread = 0;
    QString user;    // the account of the thread's Connect line; empty if unknown
    QString command; // "Connect", "Query", "Prepare", "Execute", "Quit", ...
    QString text;    // multi-line statements are joined with "\n"
};

// Current size of the log: take it before an action and pass it as fromOffset afterwards.
qint64 generalLogSize();
// Every entry written at or after fromOffset, in order.
QList<LogEntry> generalLogEntries(qint64 fromOffset = 0);
// The Query, Prepare and Execute texts that connections of user sent at or after fromOffset.
// The server logs a statement without its leading and trailing blanks and semicolons (see asLogged),
// so those cannot be seen here.
QStringList generalLogStatements(const QString& user, qint64 fromOffset);
// A statement text as the server logs it: leading white space, and trailing white space and
// semicolons, removed. "DELETE FROM T WHERE A=1 ; " is logged as "DELETE FROM T WHERE A=1".
QString asLogged(const QString& sent);

// ---- Per-account counters (information_schema.USER_STATISTICS)

// Both wait (bounded) until no statement of the account and no login is in progress, so that
// everything a client has seen answered is counted.
// Statements the account has run since the last flush: SELECT + UPDATE + OTHER commands.
qint64 userCommands(const QString& user);
// Connections the account has opened since the last flush. Refused logins (wrong password, locked
// account) are not counted; every attempt, refused or not, is a "Connect" entry of the general log
// (a wrong password adds a second one starting with "Access denied", a locked account does not).
qint64 userConnections(const QString& user);
void flushUserStatistics();

// ---- Outage of one account

// ACCOUNT LOCK / UNLOCK of 'user'@'localhost': new connections fail with "Access denied, this
// account is locked"; open ones are not affected.
void lockAccount(const QString& user);
void unlockAccount(const QString& user);
// Kills every connection of user and waits until the server has dropped them.
void killConnections(const QString& user);

// Locks the account and kills its connections; unlocks again when it goes out of scope, so a
// failing test does not leave the account cut off for the tests after it.
class AccountOutage
{
public:
    explicit AccountOutage(const QString& user);
    ~AccountOutage();
    AccountOutage(const AccountOutage&) = delete;
    AccountOutage& operator=(const AccountOutage&) = delete;

private:
    QString m_user;
};

} // namespace pavora::test
