// The web connection's SrvTLS against the private servers of scripts/test: the main one offers TLS with
// a certificate from a throw-away authority for 127.0.0.1; a second one offers no TLS at all.
//
// Routes: "127.0.0.1" and "127.0.0.2" reach the main server over TCP (MYSQL_TCP_PORT); "localhost" is
// pointed at the server without TLS through MYSQL_UNIX_PORT. Which authorities count as the system's is
// set per case through OpenSSL's SSL_CERT_FILE, so the program's own default (no CA file of its own,
// the system's store) is what is tested.
#include "syncfixture.h"
#include "testsupport.h"
#include "webconnection.h"

#include <QTest>

using namespace pavora;

namespace {

// The session's Ssl_cipher: empty for a plain connection.
QString sessionCipher(WebConnection& c)
{
    ResultSet result;
    c.run(SqlText::parse(QStringLiteral("SHOW SESSION STATUS LIKE 'Ssl_cipher'")), {}, &result);
    return result.rowCount() == 1 ? result.text(0, 1) : QStringLiteral("<no row>");
}

} // namespace

class TestWebTls : public QObject
{
    Q_OBJECT

    QByteArray m_systemCertFile;
    bool m_hadSystemCertFile = false;

private Q_SLOTS:
    void initTestCase()
    {
#ifdef Q_OS_WIN
        QSKIP("trusts per case through OpenSSL's SSL_CERT_FILE and expects OpenSSL's error texts; the "
              "Windows library uses Schannel and the system's certificate store");
#endif
        // Before the first connection of the process: Connector/C reads its default socket only once.
        qputenv("MYSQL_UNIX_PORT", test::plainSocketPath().toLocal8Bit());
        m_hadSystemCertFile = qEnvironmentVariableIsSet("SSL_CERT_FILE");
        m_systemCertFile = qgetenv("SSL_CERT_FILE");
    }
    void cleanup()
    {
        if (m_hadSystemCertFile)
            qputenv("SSL_CERT_FILE", m_systemCertFile);
        else
            qunsetenv("SSL_CERT_FILE");
    }

    void modes_data();
    void modes();
    void cycleCarriesItToLaterCommands();
};

void TestWebTls::modes_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("srvTls");
    QTest::addColumn<QString>("trusted"); // the CA file standing for the system's store; empty: as installed
    QTest::addColumn<bool>("encrypted");  // connects, and with TLS or not
    QTest::addColumn<QString>("error");   // the error's text starts with this; empty: connects

    const QString ca = test::tlsCaFile();
    const QString other = test::otherCaFile();
    const QString tlsError = QStringLiteral("TLS/SSL error: ");
    const QString noTls =
        QStringLiteral("TLS/SSL error: SSL is required, but the server does not support it");
    const QString mismatch = QStringLiteral("TLS/SSL error: Validation of SSL server certificate failed");

    const auto row = [](const char* name, const char* host, const char* srvTls, const QString& trusted,
                        bool encrypted, const QString& error) {
        QTest::newRow(name) << QString::fromUtf8(host) << QString::fromUtf8(srvTls) << trusted << encrypted
                            << error;
    };
    row("0: plain, though the server offers TLS", "127.0.0.1", "0", ca, false, {});
    row("empty: plain", "127.0.0.1", "", ca, false, {});
    row("1: encrypted, certificate not checked", "127.0.0.1", "1", other, true, {});
    row("2: authority trusted, name matches", "127.0.0.1", "2", ca, true, {});
    row("2: authority not in the system's store", "127.0.0.1", "2", {}, false, tlsError);
    row("2: another authority trusted", "127.0.0.1", "2", other, false, tlsError);
    row("2: name not on the certificate", "127.0.0.2", "2", ca, false, mismatch);
    row("1: server without TLS", "localhost", "1", ca, false, noTls);
    row("2: server without TLS", "localhost", "2", ca, false, noTls);
    row("unknown value: no connect attempt", "127.0.0.1", "evet", ca, false,
        QStringLiteral("Geçersiz şifreli bağlantı ayarı (SrvTLS): evet"));
}

void TestWebTls::modes()
{
    QFETCH(QString, host);
    QFETCH(QString, srvTls);
    QFETCH(QString, trusted);
    QFETCH(bool, encrypted);
    QFETCH(QString, error);

    if (trusted.isEmpty())
        qunsetenv("SSL_CERT_FILE");
    else
        qputenv("SSL_CERT_FILE", trusted.toLocal8Bit());

    WebConnection c;
    c.setLogin({.SrvName = host,
                .SrvUser = QStringLiteral("web"),
                .SrvPass = QStringLiteral("web"),
                .SrvDB = test::webDatabase(),
                .SrvTLS = srvTls});
    bool hook = false;
    c.setAfterConnect([&] { hook = true; });
    const qint64 logStart = test::generalLogSize();
    const QString plainLog = test::plainGeneralLogPath();
    const qint64 plainLogStart = test::readBytes(plainLog).size();

    if (error.isEmpty()) {
        c.open();
        QVERIFY(hook);
        const QString cipher = sessionCipher(c);
        QVERIFY2(cipher.isEmpty() != encrypted, qPrintable(cipher));
        return;
    }
    try {
        c.open();
        QFAIL("connected");
    } catch (const Error& e) {
        QVERIFY2(e.message().startsWith(error), qPrintable(e.message()));
    }
    QVERIFY(!c.isOpen());
    QVERIFY(!hook);
    // The server with TLS refused before the login: it saw neither the account nor a statement. The
    // previous row's connection may still log its Quit after logStart was taken: that is no login.
    for (const test::LogEntry& entry : test::generalLogEntries(logStart)) {
        if (entry.command == QStringLiteral("Quit"))
            continue;
        QVERIFY2(entry.user != QStringLiteral("web"), qPrintable(entry.command + u' ' + entry.text));
    }
    // The one without it may have seen the login, never a statement.
    const QByteArray plainEntries = test::readBytes(plainLog).mid(plainLogStart);
    QVERIFY2(!plainEntries.contains(" Query\t"), plainEntries.constData());
}

void TestWebTls::cycleCarriesItToLaterCommands()
{
    test::SyncEnv env;
    const QList<test::Card> cards = test::numberedCards(3);
    test::addCards(cards);
    test::enqueue(test::codes(cards));
    env.host.login = {.SrvName = QStringLiteral("127.0.0.1"),
                      .SrvUser = QStringLiteral("web"),
                      .SrvPass = QStringLiteral("web"),
                      .SrvDB = test::webDatabase(),
                      .SrvTLS = QStringLiteral("2")};

    // A certificate the system does not trust: the tick fails at the connect and the queue stays.
    qputenv("SSL_CERT_FILE", test::otherCaFile().toLocal8Bit());
    const QString error = test::errorOf([&] { env.sync.runQueueCycle(); });
    QVERIFY2(error.startsWith(QStringLiteral("TLS/SSL error: ")), qPrintable(error));
    QCOMPARE(test::queuedCodes(), test::codes(cards));
    QCOMPARE(test::webCodes(), QStringList{});

    qputenv("SSL_CERT_FILE", test::tlsCaFile().toLocal8Bit());
    env.sync.runQueueCycle();
    QCOMPARE(test::queuedCodes(), QStringList{});
    QCOMPARE(test::webCodes(), test::codes(cards));
    QVERIFY(!env.data.FDConnection1.isOpen());

    // A bulk command's statement, after the cycle closed the connection, opens it with the same login.
    env.data.FDQuery1.setText(QStringLiteral("SHOW SESSION STATUS LIKE 'Ssl_cipher'"));
    env.data.FDQuery1.open();
    QVERIFY(!env.data.FDQuery1.asText(QStringLiteral("Value")).isEmpty());
}

QTEST_GUILESS_MAIN(TestWebTls)
#include "test_web_tls.moc"
