/*
 * Wraps one MySQL C API connection over a local socket. rows() sends a text and collects the first
 * result set, and exec(), scalar() and number() are built on it. settledUserCommands() polls the
 * per-user counters until they stop moving. Every failure throws an Error carrying the server's
 * message.
 */
#include "admin.h"
#include "error.h"

#include <QThread>

#include <mysql.h>

namespace pavora::bench {

namespace {

[[noreturn]] void fail(MYSQL* m, const QString& sql)
{
    // The statement is flattened to one line and cut at 200 characters, so a long INSERT does not
    // swamp the message.
    QString shown = sql.simplified();
    if (shown.size() > 200)
        shown = shown.left(200) + QStringLiteral("...");
    throw Error(QStringLiteral("%1 (statement: %2)").arg(QString::fromUtf8(mysql_error(m)), shown));
}

} // namespace

Admin::Admin(const QString& socket)
{
    m_mysql = mysql_init(nullptr);
    const unsigned timeout = 10;
    mysql_options(m_mysql, MYSQL_OPT_CONNECT_TIMEOUT, &timeout);
    mysql_options(m_mysql, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    const QByteArray path = socket.toLocal8Bit();
    // The host "localhost" together with a socket path makes the client use the socket rather than
    // TCP; CLIENT_MULTI_STATEMENTS lets one text carry several statements.
    if (!mysql_real_connect(m_mysql, "localhost", "root", "", nullptr, 0, path.constData(),
                            CLIENT_MULTI_STATEMENTS)) {
        const QString message = QString::fromUtf8(mysql_error(m_mysql));
        // The handle is closed here because the destructor does not run when the constructor
        // throws.
        mysql_close(m_mysql);
        throw Error(QStringLiteral("admin connection to ") + socket + QStringLiteral(": ") + message);
    }
}

Admin::~Admin()
{
    mysql_close(m_mysql);
}

void Admin::exec(const QString& sql)
{
    rows(sql);
}

QList<QStringList> Admin::rows(const QString& sql)
{
    const QByteArray text = sql.toUtf8();
    if (mysql_real_query(m_mysql, text.constData(), static_cast<unsigned long>(text.size())) != 0)
        fail(m_mysql, sql);
    QList<QStringList> out;
    bool first = true;
    // Every result of a multi-statement text is drained; the first one is returned.
    for (;;) {
        if (MYSQL_RES* res = mysql_store_result(m_mysql)) {
            const unsigned columns = mysql_num_fields(res);
            while (MYSQL_ROW row = mysql_fetch_row(res)) {
                // Later result sets are still read to the end so the next statement can run, but
                // their rows are dropped.
                if (!first)
                    continue;
                const unsigned long* lengths = mysql_fetch_lengths(res);
                QStringList cells;
                for (unsigned c = 0; c < columns; ++c)
                    cells << (row[c] ? QString::fromUtf8(row[c], qsizetype(lengths[c])) : QString());
                out << cells;
            }
            mysql_free_result(res);
            first = false;
        } else if (mysql_field_count(m_mysql) != 0) {
            fail(m_mysql, sql);
        }
        // mysql_next_result gives 0 when another result follows, -1 when none is left and a
        // positive value on error.
        const int more = mysql_next_result(m_mysql);
        if (more > 0)
            fail(m_mysql, sql);
        if (more < 0)
            break;
    }
    return out;
}

QString Admin::scalar(const QString& sql)
{
    const QList<QStringList> r = rows(sql);
    return r.isEmpty() || r.first().isEmpty() ? QString() : r.first().first();
}

qint64 Admin::userCommands(const QString& user)
{
    return number(
        QStringLiteral("SELECT COALESCE(SUM(SELECT_COMMANDS + UPDATE_COMMANDS + OTHER_COMMANDS), 0) "
                       "FROM information_schema.USER_STATISTICS WHERE USER = '%1'")
            .arg(user));
}

QList<qint64> Admin::settledUserCommands(const QStringList& users)
{
    const auto read = [&] {
        QList<qint64> counts;
        for (const QString& user : users)
            counts << userCommands(user);
        return counts;
    };
    // Three equal readings 20 ms apart; the clients are idle meanwhile, so this ends at once.
    QList<qint64> last = read();
    // Ends after two equal comparisons in a row (three equal readings) or after 100 tries, about
    // two seconds of sleep.
    for (int equal = 0, i = 0; equal < 2 && i < 100; ++i) {
        QThread::msleep(20);
        const QList<qint64> now = read();
        equal = now == last ? equal + 1 : 0;
        last = now;
    }
    return last;
}

} // namespace pavora::bench
