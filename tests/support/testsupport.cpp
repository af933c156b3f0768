/*
 * Gives the tests one administrative connection to the database server and the helpers built on
 * it: running scripts, reading rows and single values, quoting text, rebuilding the two test
 * databases from fixture files, and locking, unlocking and disconnecting accounts. Every statement
 * helper goes through run(), which takes the process-wide connection from admin(); admin()
 * reconnects when the server has dropped it. Connection details come from environment variables,
 * and a missing one raises std::runtime_error like every other failure here. Per-account counters
 * wait until the account has no command in progress, so they include every statement whose reply a
 * client has already seen.
 */
#include "testsupport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QThread>

#include <mysql.h>
#include <mysqld_error.h>

#include <stdexcept>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/resource.h>
#endif

namespace pavora::test {

namespace {

// Every failure in this file leaves as std::runtime_error carrying the message; [[noreturn]] tells
// the compiler that callers such as requiredEnv do not continue past it.
[[noreturn]] void fail(const QString& message)
{
    throw std::runtime_error(message.toStdString());
}

QString requiredEnv(const char* name)
{
    // An empty variable is treated the same as an unset one.
    const QString value = qEnvironmentVariable(name);
    if (value.isEmpty())
        fail(QStringLiteral("%1 is not set: run the tests through scripts/test").arg(QLatin1String(name)));
    return value;
}

// The admin connection lives for the whole test process; a connection the server dropped is
// replaced at the next use.
class Admin
{
public:
    ~Admin()
    {
        if (m_mysql)
            mysql_close(m_mysql);
    }

    MYSQL* get()
    {
        // mysql_ping returns 0 while the connection is alive; otherwise the old handle is closed
        // and a fresh one is made, so a test that killed the admin thread or restarted the server
        // still gets a working connection.
        if (m_mysql && mysql_ping(m_mysql) == 0)
            return m_mysql;
        if (m_mysql) {
            mysql_close(m_mysql);
            m_mysql = nullptr;
        }
        MYSQL* m = mysql_init(nullptr);
        if (!m)
            fail(QStringLiteral("mysql_init failed"));
        // The timeout is in seconds: an unreachable server fails the test after 10 s instead of
        // blocking it.
        const unsigned timeout = 10;
        mysql_options(m, MYSQL_OPT_CONNECT_TIMEOUT, &timeout);
        // utf8mb4 matches the toUtf8/fromUtf8 conversions in run() and rowTexts(), so non-ASCII
        // text such as the Turkish card names travels unchanged in both directions.
        mysql_options(m, MYSQL_SET_CHARSET_NAME, "utf8mb4");
#ifdef Q_OS_WIN
        // No Unix socket on Windows: TCP, where 127.0.0.1 is matched as root@localhost.
        const QString where = QStringLiteral("127.0.0.1:%1").arg(port());
        const bool connected = mysql_real_connect(m, "127.0.0.1", "root", "", nullptr, unsigned(port()),
                                                  nullptr, CLIENT_MULTI_STATEMENTS);
#else
        const QString where = socketPath();
        // Host "localhost" with port 0 makes the client use the Unix socket in where.
        // CLIENT_MULTI_STATEMENTS lets a whole fixture script go out as one query, and run() then
        // walks all of its results.
        const bool connected = mysql_real_connect(m, "localhost", "root", "", nullptr, 0,
                                                  where.toLocal8Bit().constData(), CLIENT_MULTI_STATEMENTS);
#endif
        if (!connected) {
            // The error text is copied before mysql_close frees the handle that holds it.
            const QString message = QString::fromUtf8(mysql_error(m));
            mysql_close(m);
            fail(QStringLiteral("admin connection to %1: %2").arg(where, message));
        }
        // m_mysql is set only after a successful connect, so a failed attempt leaves no handle
        // behind and the next get() tries again.
        m_mysql = m;
        return m_mysql;
    }

private:
    MYSQL* m_mysql = nullptr;
};

Admin& admin()
{
    static Admin instance;
    return instance;
}

QString serverError(MYSQL* m, const QString& sql)
{
    // Keeps error messages readable: white space is collapsed and anything past 300 characters
    // becomes "...".
    QString shown = sql.simplified();
    if (shown.size() > 300)
        shown = shown.left(300) + QStringLiteral("...");
    return QStringLiteral("%1 (statement: %2)").arg(QString::fromUtf8(mysql_error(m)), shown);
}

QStringList rowTexts(MYSQL_ROW row, const unsigned long* lengths, const MYSQL_FIELD* fields, unsigned count)
{
    QStringList texts;
    texts.reserve(count);
    for (unsigned i = 0; i < count; ++i) {
        // A NULL column becomes a null QString, which callers can tell apart from an empty value.
        if (!row[i]) {
            texts << QString();
        } else if (fields[i].type == MYSQL_TYPE_BIT) {
            // BIT arrives as raw big-endian bytes, not as text.
            quint64 value = 0;
            // The bytes are folded most significant first; for example, the two bytes 0x01 0x2C
            // give (1 << 8) | 44 = 300.
            for (unsigned long b = 0; b < lengths[i]; ++b)
                value = (value << 8) | static_cast<unsigned char>(row[i][b]);
            texts << QString::number(value);
        } else {
            QString text = QString::fromUtf8(row[i], static_cast<qsizetype>(lengths[i]));
            // fromUtf8 of zero bytes can give a null string, so the value is made non-null empty
            // to keep '' distinct from NULL.
            if (text.isNull())
                text = QLatin1String(""); // an empty value is not NULL
            texts << text;
        }
    }
    return texts;
}

// Runs every statement of sql and collects the first result set into out (when given). An error whose
// number is tolerated is swallowed.
void run(const QString& db, const QString& sql, QList<QStringList>* out, unsigned tolerated = 0)
{
    MYSQL* m = admin().get();
    if (!db.isEmpty()) {
        const QByteArray name = db.toUtf8();
        if (mysql_select_db(m, name.constData()) != 0)
            fail(serverError(m, QStringLiteral("USE ") + db));
    }
    const QByteArray text = sql.toUtf8();
    if (mysql_real_query(m, text.constData(), static_cast<unsigned long>(text.size())) != 0) {
        // The tolerated error number lets a caller such as killConnections ignore one expected
        // error, here a thread that has already ended.
        if (tolerated && mysql_errno(m) == tolerated)
            return;
        fail(serverError(m, sql));
    }
    // Only the first result set goes into out, but every later one is still fetched and freed,
    // because the connection cannot run another query until all results have been consumed.
    bool taken = false;
    for (;;) {
        if (MYSQL_RES* result = mysql_store_result(m)) {
            if (out && !taken) {
                const unsigned count = mysql_num_fields(result);
                const MYSQL_FIELD* fields = mysql_fetch_fields(result);
                while (MYSQL_ROW row = mysql_fetch_row(result))
                    out->append(rowTexts(row, mysql_fetch_lengths(result), fields, count));
                taken = true;
            }
            mysql_free_result(result);
        } else if (mysql_field_count(m) != 0) {
            fail(serverError(m, sql));
        }
        // 0 means another result follows, -1 means none is left, and a positive value means a
        // later statement of the script failed.
        const int next = mysql_next_result(m);
        if (next > 0) {
            if (tolerated && mysql_errno(m) == tolerated)
                return;
            fail(serverError(m, sql));
        }
        if (next < 0)
            break;
    }
}

QString fixture(const QString& name)
{
    // Each fixture file is read once per process; later resets reuse the cached text.
    static QHash<QString, QString> cache;
    auto it = cache.constFind(name);
    if (it != cache.constEnd())
        return *it;
    QFile file(fixturePath(name));
    if (!file.open(QIODevice::ReadOnly))
        fail(QStringLiteral("cannot read fixture %1: %2").arg(file.fileName(), file.errorString()));
    return *cache.insert(name, QString::fromUtf8(file.readAll()));
}

QString localAccount(const QString& user)
{
    return quote(user) + QStringLiteral("@'localhost'");
}

// The server sends a statement's reply before it adds the statement to USER_STATISTICS, and marks
// the thread idle ("Sleep") only after that. So once no thread of the account is inside a command,
// every statement whose reply a client has seen is counted.
// A login in progress shows as a "Connect" thread whose user is not known yet, so any such thread is
// waited for as well.
void waitUntilIdle(const QString& user)
{
    // A thread counts as busy when it belongs to the user and is not idle, or when it is still
    // logging in and its user is not known yet.
    const QString busy = QStringLiteral("SELECT COUNT(*) FROM information_schema.PROCESSLIST "
                                        "WHERE (USER = %1 AND COMMAND NOT IN ('Sleep', 'Daemon')) "
                                        "OR COMMAND = 'Connect'")
                             .arg(quote(user));
    QElapsedTimer waited;
    waited.start();
    // Polls every millisecond and gives up after 10 s.
    while (scalar(QString(), busy) != QLatin1String("0")) {
        if (waited.elapsed() > 10000)
            fail(QStringLiteral("a command of %1 is still running after 10 s").arg(user));
        QThread::msleep(1);
    }
}

qint64 userStatistic(const QString& user, const QString& expression)
{
    waitUntilIdle(user);
    const QString value =
        scalar(QString(), QStringLiteral("SELECT %1 FROM information_schema.USER_STATISTICS WHERE USER = %2")
                              .arg(expression, quote(user)));
    // No row for the account, for example right after a flush, reads as 0.
    return value.isNull() ? 0 : value.toLongLong();
}

} // namespace

Account erpAccount()
{
    return {QStringLiteral("erp"), QStringLiteral("erp"), erpDatabase()};
}

Account webAccount()
{
    return {QStringLiteral("web"), QStringLiteral("web"), webDatabase()};
}

Account webStartAccount()
{
    return {QStringLiteral("e4_yzigcyh"), QStringLiteral("4t#wpRhLXX"), QStringLiteral("e4_yzigcyh")};
}

QString erpDsn()
{
    return requiredEnv("PAVORA_TEST_DSN");
}

QString erpDatabase()
{
    return QStringLiteral("pavora_erp");
}

QString webDatabase()
{
    return QStringLiteral("pavora_web");
}

QString socketPath()
{
    return requiredEnv("PAVORA_TEST_SOCKET");
}

int port()
{
    return requiredEnv("PAVORA_TEST_PORT").toInt();
}

QString tlsCaFile()
{
    return requiredEnv("PAVORA_TEST_TLS_CA");
}

QString otherCaFile()
{
    return requiredEnv("PAVORA_TEST_TLS_OTHER_CA");
}

QString plainSocketPath()
{
    return requiredEnv("PAVORA_TEST_PLAIN_SOCKET");
}

int plainPort()
{
    return requiredEnv("PAVORA_TEST_PLAIN_PORT").toInt();
}

QString plainGeneralLogPath()
{
    return requiredEnv("PAVORA_TEST_PLAIN_GENERAL_LOG");
}

QString fixturePath(const QString& name)
{
    // PAVORA_FIXTURE_DIR is a string-literal macro that is pasted into the literal at compile
    // time.
    return QStringLiteral(PAVORA_FIXTURE_DIR "/") + name;
}

QByteArray readBytes(const QString& path)
{
    QFile f(path);
    // An unreadable or missing file reads as the bytes "<no file>" instead of raising, and that
    // text cannot be mistaken for an empty file.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<no file>");
}

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // A short write counts as a failure, the same as a failed open.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        fail(QStringLiteral("cannot write %1: %2").arg(path, f.errorString()));
}

#ifdef Q_OS_UNIX
FileSizeLimit::FileSizeLimit(qint64 bytes)
{
    // Only the soft limit changes and the hard limit is kept. With SIGXFSZ ignored, a write past
    // the limit fails with an error instead of ending the process. The old soft limit and handler
    // are saved for the destructor.
    rlimit limit{};
    if (getrlimit(RLIMIT_FSIZE, &limit) != 0)
        fail(QStringLiteral("getrlimit failed"));
    m_oldSoftLimit = qint64(limit.rlim_cur);
    m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    limit.rlim_cur = rlim_t(bytes);
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
        fail(QStringLiteral("setrlimit failed"));
}

FileSizeLimit::~FileSizeLimit()
{
    // Restores the soft limit first and then the signal handler; errors are not checked here so
    // that the destructor never throws.
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = rlim_t(m_oldSoftLimit);
    setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, m_oldHandler);
}
#endif

namespace {

// Every table and view of the database, also those a test made or renamed and left behind: scripts/test
// runs the Linux and the Windows suite one after the other against the same server.
void dropAll(const QString& db)
{
    // Views and tables are dropped by separate statements because DROP TABLE does not accept a
    // view. The names are backquoted so that any name left behind by a test still works.
    QStringList views, tables;
    for (const QStringList& row :
         rows(QString(), QStringLiteral("SELECT TABLE_NAME, TABLE_TYPE FROM information_schema.TABLES "
                                        "WHERE TABLE_SCHEMA = %1")
                             .arg(quote(db))))
        (row.at(1) == QStringLiteral("VIEW") ? views : tables)
            << QLatin1Char('`') + row.at(0) + QLatin1Char('`');
    if (!views.isEmpty())
        exec(db, QStringLiteral("DROP VIEW IF EXISTS ") + views.join(u','));
    if (!tables.isEmpty())
        exec(db, QStringLiteral("DROP TABLE IF EXISTS ") + tables.join(u','));
}

} // namespace

void resetErp()
{
    dropAll(erpDatabase());
    // The fixture script then rebuilds the schema in the emptied database.
    exec(erpDatabase(), fixture(QStringLiteral("erp.sql")));
}

void resetWeb(const QString& db)
{
    dropAll(db);
    exec(db, fixture(QStringLiteral("web.sql")));
}

void exec(const QString& db, const QString& sql)
{
    run(db, sql, nullptr);
}

QList<QStringList> rows(const QString& db, const QString& sql)
{
    QList<QStringList> result;
    run(db, sql, &result);
    return result;
}

QString scalar(const QString& db, const QString& sql)
{
    const QList<QStringList> result = rows(db, sql);
    if (result.isEmpty() || result.first().isEmpty())
        return QString();
    return result.first().first();
}

QString quote(const QString& text)
{
    MYSQL* m = admin().get();
    const QByteArray raw = text.toUtf8();
    // The escape function writes at most 2n+1 bytes for n input bytes, and it escapes by the
    // connection's character set, which is why it needs the live connection.
    QByteArray escaped(raw.size() * 2 + 1, Qt::Uninitialized);
    const unsigned long length =
        mysql_real_escape_string(m, escaped.data(), raw.constData(), static_cast<unsigned long>(raw.size()));
    escaped.truncate(static_cast<qsizetype>(length));
    // The result is a complete SQL string literal, quotes included, ready to be pasted into a
    // statement.
    return QLatin1Char('\'') + QString::fromUtf8(escaped) + QLatin1Char('\'');
}

qint64 userCommands(const QString& user)
{
    return userStatistic(user, QStringLiteral("SELECT_COMMANDS + UPDATE_COMMANDS + OTHER_COMMANDS"));
}

qint64 userConnections(const QString& user)
{
    return userStatistic(user, QStringLiteral("TOTAL_CONNECTIONS"));
}

void flushUserStatistics()
{
    // Resets the server's per-user counters, so the following userCommands and userConnections
    // calls count from this point.
    exec(QString(), QStringLiteral("FLUSH USER_STATISTICS"));
}

void lockAccount(const QString& user)
{
    exec(QString(), QStringLiteral("ALTER USER %1 ACCOUNT LOCK").arg(localAccount(user)));
}

void unlockAccount(const QString& user)
{
    exec(QString(), QStringLiteral("ALTER USER %1 ACCOUNT UNLOCK").arg(localAccount(user)));
}

void killConnections(const QString& user)
{
    const QString ofUser =
        QStringLiteral("FROM information_schema.PROCESSLIST WHERE USER = %1").arg(quote(user));
    // The thread ids are read first and each thread is then killed on its own.
    const QList<QStringList> threads = rows(QString(), QStringLiteral("SELECT ID ") + ofUser);
    for (const QStringList& thread : threads) {
        // The thread may have ended by itself in between.
        run(QString(), QStringLiteral("KILL CONNECTION ") + thread.first(), nullptr, ER_NO_SUCH_THREAD);
    }
    QElapsedTimer waited;
    waited.start();
    // KILL can return before the thread is gone, so the loop waits until the process list shows
    // none of the account's threads.
    while (scalar(QString(), QStringLiteral("SELECT COUNT(*) ") + ofUser) != QLatin1String("0")) {
        if (waited.elapsed() > 10000)
            fail(QStringLiteral("connections of %1 still open 10 s after KILL").arg(user));
        QThread::msleep(1);
    }
}

AccountOutage::AccountOutage(const QString& user) : m_user(user)
{
    // The account is locked before its connections are killed, so a client cannot log in again in
    // between. If the kill fails, the account is unlocked before the error is rethrown, because
    // the destructor does not run for a constructor that threw.
    lockAccount(m_user);
    try {
        killConnections(m_user);
    } catch (...) {
        unlockAccount(m_user);
        throw;
    }
}

AccountOutage::~AccountOutage()
{
    // A destructor must not throw, so a failed unlock only logs a warning.
    try {
        unlockAccount(m_user);
    } catch (const std::exception& e) {
        qWarning("unlocking %s failed: %s", qPrintable(m_user), e.what());
    }
}

} // namespace pavora::test
