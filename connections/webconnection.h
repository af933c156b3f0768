#pragma once

#include <memory>

#include "connection.h"
#include "logins.h"

#include <QString>

struct st_mysql;

namespace pavora {

// How the web connection is encrypted, from the login's SrvTLS text.
enum class WebTls
{
    Off,      // "0" or empty: plain, whatever the server offers
    Required, // "1": TLS or no connection; the certificate is not checked
    Verified, // "2": TLS, a certificate from an authority the system trusts, issued for the host name
};
// Throws Error for any other text: a typing mistake must not quietly fall back to a plain connection.
WebTls webTlsMode(const QString& srvTls);

// The web database over MariaDB Connector/C. Parameters are substituted on the client as escaped
// literals, so every statement costs exactly one round trip. utf8mb4, the compressed protocol as the
// login's SrvSikistirma says (see webCompression), TLS as its SrvTLS says
// (off by default), the client's default port, and connect/read/write timeouts so that a dead server
// cannot hold the window for ever.
class WebConnection : public Connection
{
public:
    WebConnection();
    ~WebConnection() override;

    // Takes effect at the next open.
    void setLogin(const WebLogin& login) { m_login = login; }
    const WebLogin& login() const { return m_login; }

    void run(const SqlText& sql, const std::vector<ParamValue>& values, ResultSet* result) override;

    // The statement text exactly as sent to the server, with the values substituted.
    QString substitute(const SqlText& sql, const std::vector<ParamValue>& values) const;

    // Sends several statements, none returning rows, in one round trip. The server runs them in order
    // and stops at the first that fails, whose error is raised; those before it have taken effect.
    // The connection's multi-statement mode is switched on for it (one more round trip) and stays on
    // for the next script; run() switches it off before any single statement, so no other statement
    // of the connection can ever carry a second one. endScripts() switches it off at once.
    void runScript(const QStringList& statements);
    void endScripts();

    // runScript() in two halves, so that the caller can work elsewhere while the server runs the
    // script: sendScript() returns once the text is sent, finishScript() waits for the results and
    // raises the error as runScript() does. In between, the connection takes no other statement.
    void sendScript(const QStringList& statements);
    void finishScript();
    bool scriptInFlight() const { return m_inFlight; }

    // The server's max_allowed_packet: the largest statement it takes. Read once per session, at the
    // first call after the connect (one round trip).
    quint64 serverMaxPacket();

    // Requests sent to the server since the program started (statements, scripts, mode switches):
    // the round trips a benchmark counts.
    quint64 requestCount() const { return m_requests; }

protected:
    void doOpen() override;
    void doClose() override;

private:
    [[noreturn]] void fail();
    [[noreturn]] void fail(unsigned code, const QString& message);
    WebLogin m_login;
    void setMultiStatements(bool on);
    // The client library's session handle, closed by its owner on every path.
    struct CloseMysql
    {
        void operator()(st_mysql* mysql) const;
    };
    using MysqlHandle = std::unique_ptr<st_mysql, CloseMysql>;
    MysqlHandle m_mysql;
    quint64 m_requests = 0;
    quint64 m_maxPacket = 0; // 0: not read in this session yet
    bool m_multiStatements = false;
    bool m_inFlight = false;
    void requireIdle() const;
};

} // namespace pavora
