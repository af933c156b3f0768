#include "webconnection.h"

#include <QLocale>
#include <mysql.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace pavora {

WebTls webTlsMode(const QString& srvTls)
{
    const QString text = srvTls.trimmed();
    if (text.isEmpty() || text == u'0')
        return WebTls::Off;
    if (text == u'1')
        return WebTls::Required;
    if (text == u'2')
        return WebTls::Verified;
    throw Error(QStringLiteral("Geçersiz şifreli bağlantı ayarı (SrvTLS): ") + srvTls);
}

void WebConnection::CloseMysql::operator()(st_mysql* mysql) const
{
    mysql_close(mysql);
}

WebConnection::WebConnection() = default;

WebConnection::~WebConnection()
{
    doClose();
}

void WebConnection::fail()
{
    fail(mysql_errno(m_mysql.get()), QString::fromUtf8(mysql_error(m_mysql.get())));
}

void WebConnection::fail(unsigned code, const QString& message)
{
    // A broken link leaves nothing usable behind: the next statement opens afresh.
    // 1053 server shutdown, 1927 connection killed, 2006 gone away, 2013 lost, 2055 lost at handshake,
    // 4031 closed for inactivity.
    if (code == 1053 || code == 1927 || code == 2006 || code == 2013 || code == 2055 || code == 4031)
        close();
    throw DbError(message);
}

void WebConnection::doOpen()
{
    doClose();
    const WebTls tls = webTlsMode(m_login.SrvTLS);
    MysqlHandle handle(mysql_init(nullptr));
    MYSQL* mysql = handle.get();
    if (!mysql)
        throw DbError(QStringLiteral("Out of memory"));
    const unsigned connectTimeout = 10, ioTimeout = 60;
    mysql_options(mysql, MYSQL_OPT_CONNECT_TIMEOUT, &connectTimeout);
    mysql_options(mysql, MYSQL_OPT_READ_TIMEOUT, &ioTimeout);
    mysql_options(mysql, MYSQL_OPT_WRITE_TIMEOUT, &ioTimeout);
    mysql_options(mysql, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    // The compressed protocol: card texts shrink several times, which is what a slow line to a distant
    // host needs. A library without it would quietly send everything plain: no connection then either.
    if (webCompression(m_login) && mysql_options(mysql, MYSQL_OPT_COMPRESS, nullptr) != 0)
        throw DbError(QStringLiteral("The client library does not offer the compressed protocol "
                                     "(SrvSikistirma=%1)")
                          .arg(m_login.SrvSikistirma));
    // With no CA file given, the library checks the certificate against the system's store: OpenSSL's
    // default paths (the CA bundle of the ca-certificates package) on Linux, Schannel's on Windows.
    // A library that refuses either option would connect with less protection than asked for: no
    // connection then.
    const my_bool enforce = tls != WebTls::Off, verify = tls == WebTls::Verified;
    if (mysql_options(mysql, MYSQL_OPT_SSL_ENFORCE, &enforce) != 0 ||
        mysql_options(mysql, MYSQL_OPT_SSL_VERIFY_SERVER_CERT, &verify) != 0)
        throw DbError(QStringLiteral("TLS/SSL error: the client library does not accept the encryption "
                                     "setting (SrvTLS=%1)")
                          .arg(m_login.SrvTLS));
    const QByteArray host = m_login.SrvName.toUtf8(), user = m_login.SrvUser.toUtf8(),
                     password = m_login.SrvPass.toUtf8(), database = m_login.SrvDB.toUtf8();
    // Port 0: the client library's default (MYSQL_TCP_PORT, or the socket for "localhost").
    if (!mysql_real_connect(mysql, host.constData(), user.constData(), password.constData(),
                            database.isEmpty() ? nullptr : database.constData(), 0, nullptr, 0))
        throw DbError(QString::fromUtf8(mysql_error(mysql)));
    // Without the certificate check, this client library falls back to a plain session when the server
    // offers no TLS. Refuse it here, before any statement, with the text the library gives when it
    // refuses by itself. Only a null cipher means no TLS: Schannel under Wine names an empty one.
    if (tls != WebTls::Off && !mysql_get_ssl_cipher(mysql))
        throw DbError(QStringLiteral("TLS/SSL error: SSL is required, but the server does not support it"));
    m_mysql = std::move(handle);
}

void WebConnection::doClose()
{
    m_maxPacket = 0;
    m_multiStatements = false;
    m_inFlight = false;
    m_mysql.reset();
}

QString WebConnection::substitute(const SqlText& sql, const std::vector<ParamValue>& values) const
{
    QString out = sql.pieces.value(0);
    for (qsizetype i = 0; i < sql.markers.size(); ++i) {
        const ParamValue& v = values.at(std::size_t(i));
        switch (v.type) {
        case ParamValue::Type::Text: {
            // Text without a character the client library would escape goes in as it is: for utf8mb4
            // those are all ASCII, so every other character stands for itself.
            if (std::none_of(v.text.cbegin(), v.text.cend(), [](QChar c) {
                    const char16_t u = c.unicode();
                    return u == 0 || u == u'\n' || u == u'\r' || u == u'\\' || u == u'\'' || u == u'"' ||
                           u == 0x1a;
                })) {
                out += u'\'';
                out += v.text;
                out += u'\'';
                break;
            }
            const QByteArray raw = v.text.toUtf8();
            QByteArray escaped(raw.size() * 2 + 1, Qt::Uninitialized);
            const unsigned long n =
                m_mysql ? mysql_real_escape_string(m_mysql.get(), escaped.data(), raw.constData(), raw.size())
                        : mysql_escape_string(escaped.data(), raw.constData(), raw.size());
            escaped.truncate(qsizetype(n));
            out += u'\'' + QString::fromUtf8(escaped) + u'\'';
            break;
        }
        case ParamValue::Type::Float:
            // The shortest text that reads back as the same double: exact, and cheaper to make and send
            // than seventeen digits.
            out += std::isfinite(v.number) ? QString::number(v.number, 'g', QLocale::FloatingPointShortest)
                                           : QStringLiteral("NULL");
            break;
        case ParamValue::Type::Integer:
            out += QString::number(v.integer);
            break;
        case ParamValue::Type::Boolean:
            out += v.boolean ? u'1' : u'0';
            break;
        case ParamValue::Type::DateTime:
            out += v.dateTime.isValid()
                       ? u'\'' + v.dateTime.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")) + u'\''
                       : QStringLiteral("NULL");
            break;
        }
        out += sql.pieces[i + 1];
    }
    return out;
}

void WebConnection::run(const SqlText& sql, const std::vector<ParamValue>& values, ResultSet* result)
{
    if (!m_mysql)
        throw DbError(QStringLiteral("Connection is not open"));
    requireIdle();
    // A single statement never runs in multi-statement mode, whatever ran before it.
    setMultiStatements(false);
    const QByteArray text = substitute(sql, values).toUtf8();
    ++m_requests;
    if (mysql_real_query(m_mysql.get(), text.constData(), static_cast<unsigned long>(text.size())) != 0)
        fail();
    MYSQL_RES* res = mysql_store_result(m_mysql.get());
    if (!res) {
        if (mysql_field_count(m_mysql.get()) != 0)
            fail();
        if (result)
            result->setColumns({});
        return;
    }
    struct Free
    {
        MYSQL_RES* r;
        ~Free() { mysql_free_result(r); }
    } guard{res};
    if (!result)
        return;

    const unsigned columns = mysql_num_fields(res);
    const MYSQL_FIELD* fields = mysql_fetch_fields(res);
    QStringList names;
    for (unsigned c = 0; c < columns; ++c)
        names << QString::fromUtf8(fields[c].name, fields[c].name_length);
    result->setColumns(names);
    while (MYSQL_ROW row = mysql_fetch_row(res)) {
        const unsigned long* lengths = mysql_fetch_lengths(res);
        for (unsigned c = 0; c < columns; ++c) {
            if (!row[c]) {
                result->appendNull();
            } else if (fields[c].type == MYSQL_TYPE_BIT) {
                // A BIT column arrives as raw big-endian bytes, not as digits.
                unsigned long long bits = 0;
                for (unsigned long i = 0; i < lengths[c]; ++i)
                    bits = (bits << 8) | static_cast<unsigned char>(row[c][i]);
                const QByteArray digits = QByteArray::number(bits);
                result->appendCell(digits.constData(), std::size_t(digits.size()));
            } else {
                result->appendCell(row[c], lengths[c]);
            }
        }
    }
}

quint64 WebConnection::serverMaxPacket()
{
    if (m_maxPacket == 0) {
        ResultSet result;
        run(SqlText::parse(QStringLiteral("SELECT @@max_allowed_packet")), {}, &result);
        // The server's own lower bound (1 KiB) when the answer makes no sense.
        m_maxPacket = std::max<quint64>(result.rowCount() == 1 ? result.text(0, 0).toULongLong() : 0, 1024);
    }
    return m_maxPacket;
}

void WebConnection::setMultiStatements(bool on)
{
    if (m_multiStatements == on)
        return;
    ++m_requests;
    if (mysql_set_server_option(m_mysql.get(), on ? MYSQL_OPTION_MULTI_STATEMENTS_ON
                                                  : MYSQL_OPTION_MULTI_STATEMENTS_OFF) != 0)
        fail();
    m_multiStatements = on;
}

void WebConnection::endScripts()
{
    requireIdle();
    if (m_mysql)
        setMultiStatements(false);
}

void WebConnection::requireIdle() const
{
    if (m_inFlight)
        throw DbError(QStringLiteral("The web connection is still waiting for a script's results"));
}

void WebConnection::runScript(const QStringList& statements)
{
    sendScript(statements);
    finishScript();
}

void WebConnection::sendScript(const QStringList& statements)
{
    if (!m_mysql)
        throw DbError(QStringLiteral("Connection is not open"));
    requireIdle();
    const QByteArray text = statements.join(QStringLiteral(";\n")).toUtf8();
    setMultiStatements(true);
    ++m_requests;
    if (mysql_send_query(m_mysql.get(), text.constData(), static_cast<unsigned long>(text.size())) != 0)
        fail();
    m_inFlight = true;
}

void WebConnection::finishScript()
{
    if (!m_inFlight)
        throw DbError(QStringLiteral("No script was sent"));
    m_inFlight = false;
    int status = mysql_read_query_result(m_mysql.get()) ? 1 : 0;
    // Every result up to the failing statement's error is read: the connection takes no other command
    // before that.
    while (status == 0) {
        if (MYSQL_RES* res = mysql_store_result(m_mysql.get()))
            mysql_free_result(res);
        else if (mysql_field_count(m_mysql.get()) != 0)
            break;
        status = mysql_next_result(m_mysql.get());
    }
    if (status > 0 || mysql_errno(m_mysql.get()) != 0) {
        const unsigned code = mysql_errno(m_mysql.get());
        const QString message = QString::fromUtf8(mysql_error(m_mysql.get()));
        // The mode goes back off at once; where even that fails, the next statement tries again, and
        // fail() closes a broken link.
        ++m_requests;
        if (mysql_set_server_option(m_mysql.get(), MYSQL_OPTION_MULTI_STATEMENTS_OFF) == 0)
            m_multiStatements = false;
        fail(code, message);
    }
}

} // namespace pavora
