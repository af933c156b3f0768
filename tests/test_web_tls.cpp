// The web connection's SrvTLS against the private servers of scripts/test: the main one offers TLS with
// a certificate from a throw-away authority for 127.0.0.1 and localhost; a second one offers no TLS at all.
//
// Linux: "127.0.0.1" and "127.0.0.2" reach the main server over TCP (MYSQL_TCP_PORT); "localhost" is
// pointed at the server without TLS through MYSQL_UNIX_PORT. Which authorities count as the system's is
// set per case through OpenSSL's SSL_CERT_FILE, so the program's own default (no CA file of its own,
// the system's store) is what is tested.
//
// Windows: the client library checks certificates with Schannel against the Windows certificate store.
// A case's authority goes into the current user's "Root" store and out again after the case; Windows
// asks the user to confirm that change, so it is made only under Wine, and those cases are skipped
// elsewhere. Under Wine the trusted roots are read once per process, at the first certificate check,
// and the client library reads its default port once per process too: a case that needs its own
// trust, or the server without TLS (no Unix socket there: its TCP port, as the process's default), runs
// in a fresh process of this test.
#include "syncfixture.h"
#include "testsupport.h"
#include "webconnection.h"

#include <QTest>

#ifdef Q_OS_WIN
#include <QProcess>

#include <vector>

#include <windows.h>

#include <wincrypt.h>
#endif

using namespace pavora;

namespace {

// The session's Ssl_cipher: empty for a plain connection.
QString sessionCipher(WebConnection& c)
{
    ResultSet result;
    c.run(SqlText::parse(QStringLiteral("SHOW SESSION STATUS LIKE 'Ssl_cipher'")), {}, &result);
    return result.rowCount() == 1 ? result.text(0, 1) : QStringLiteral("<no row>");
}

// Where a case connects to. The names differ per platform: see the top of the file.
enum class Route
{
    CertificateName, // the server with TLS, by a name its certificate lists
    OtherName,       // the server with TLS, by an address its certificate lacks
    WithoutTls,      // the server without TLS
};

QString hostOf(Route route)
{
    switch (route) {
    case Route::CertificateName:
#ifdef Q_OS_WIN
        // Under Wine the name check does not match 127.0.0.1 with the certificate's IP address entry;
        // its DNS name matches.
        return QStringLiteral("localhost");
#else
        return QStringLiteral("127.0.0.1");
#endif
    case Route::OtherName:
        return QStringLiteral("127.0.0.2");
    case Route::WithoutTls:
#ifdef Q_OS_WIN
        return QStringLiteral("127.0.0.1"); // in a process whose default port is that server's
#else
        return QStringLiteral("localhost"); // its socket, through MYSQL_UNIX_PORT
#endif
    }
    return {};
}

#ifdef Q_OS_WIN
const char* const freshProcessVariable = "PAVORA_TEST_TLS_FRESH_PROCESS";

bool underWine()
{
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

bool inFreshProcess()
{
    return qEnvironmentVariableIsSet(freshProcessVariable);
}

// The first certificate of a PEM file, DER-encoded; empty when there is none.
QByteArray certificateDer(const QString& pemFile)
{
    const QByteArray pem = test::readBytes(pemFile);
    const QByteArray begin = "-----BEGIN CERTIFICATE-----", end = "-----END CERTIFICATE-----";
    const qsizetype from = pem.indexOf(begin), to = pem.indexOf(end);
    if (from < 0 || to < from)
        return {};
    return QByteArray::fromBase64(pem.mid(from + begin.size(), to - from - begin.size()));
}

HCERTSTORE openUserRoot()
{
    return CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_CURRENT_USER, L"Root");
}

// Removes every certificate of the current user's "Root" store whose subject is that of the PEM
// file's certificate: the authority itself, and one that a killed run of this test left behind.
QString removeRoots(const QString& pemFile)
{
    const QByteArray der = certificateDer(pemFile);
    PCCERT_CONTEXT wanted = CertCreateCertificateContext(
        X509_ASN_ENCODING, reinterpret_cast<const BYTE*>(der.constData()), DWORD(der.size()));
    if (!wanted)
        return QStringLiteral("%1: no certificate").arg(pemFile);
    HCERTSTORE store = openUserRoot();
    QString error;
    if (!store) {
        error = QStringLiteral("cannot open the Root store (%1)").arg(GetLastError());
    } else {
        std::vector<PCCERT_CONTEXT> matches;
        PCCERT_CONTEXT found = nullptr;
        while ((found = CertFindCertificateInStore(store, X509_ASN_ENCODING, 0, CERT_FIND_SUBJECT_NAME,
                                                   &wanted->pCertInfo->Subject, found)))
            matches.push_back(CertDuplicateCertificateContext(found));
        for (PCCERT_CONTEXT match : matches) {
            // Frees the context, whether it succeeds or not.
            if (!CertDeleteCertificateFromStore(match) && error.isEmpty())
                error = QStringLiteral("cannot remove %1 (%2)").arg(pemFile).arg(GetLastError());
        }
        // Wine writes a removal to the registry only on an explicit commit, not when the store closes.
        if (!CertControlStore(store, 0, CERT_STORE_CTRL_COMMIT, nullptr) && error.isEmpty())
            error = QStringLiteral("cannot commit the Root store (%1)").arg(GetLastError());
        CertCloseStore(store, 0);
    }
    CertFreeCertificateContext(wanted);
    return error;
}

// The authority of a PEM file in the current user's "Root" store while this object lives.
class TrustedRoot
{
public:
    explicit TrustedRoot(const QString& pemFile) : m_pemFile(pemFile)
    {
        const QByteArray der = certificateDer(pemFile);
        HCERTSTORE store = openUserRoot();
        if (!store) {
            error = QStringLiteral("cannot open the Root store (%1)").arg(GetLastError());
            return;
        }
        // No context back: one held open keeps Wine from writing the store until it is freed.
        if (!CertAddEncodedCertificateToStore(store, X509_ASN_ENCODING,
                                              reinterpret_cast<const BYTE*>(der.constData()),
                                              DWORD(der.size()), CERT_STORE_ADD_REPLACE_EXISTING, nullptr))
            error = QStringLiteral("cannot add %1 (%2)").arg(pemFile).arg(GetLastError());
        CertCloseStore(store, 0);
    }
    ~TrustedRoot()
    {
        const QString removeError = removeRoots(m_pemFile);
        if (!removeError.isEmpty())
            qWarning("%s", qPrintable(removeError));
    }
    TrustedRoot(const TrustedRoot&) = delete;
    TrustedRoot& operator=(const TrustedRoot&) = delete;

    QString error; // empty when the authority was added

private:
    QString m_pemFile;
};

// Runs one case of this test ("function" or "function:row") in a fresh process of this executable and
// passes when that case passes there.
void runInFreshProcess(const QString& testCase, const QString& defaultPort = {})
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(freshProcessVariable), QStringLiteral("1"));
    if (!defaultPort.isEmpty())
        env.insert(QStringLiteral("MYSQL_TCP_PORT"), defaultPort);
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QCoreApplication::applicationFilePath(),
                  {testCase, QStringLiteral("-o"), QStringLiteral("-,txt")});
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished(10000);
        QFAIL(qPrintable(QStringLiteral("%1 did not end within 120 s: %2")
                             .arg(testCase, QString::fromLocal8Bit(process.readAll()))));
    }
    const QString output = QString::fromLocal8Bit(process.readAll());
    QVERIFY2(process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0, qPrintable(output));
    // A case skipped there is no pass here.
    QVERIFY2(!output.contains(QStringLiteral("SKIP   :")), qPrintable(output));
}
#endif

} // namespace

Q_DECLARE_METATYPE(Route)

class TestWebTls : public QObject
{
    Q_OBJECT

    QByteArray m_systemCertFile;
    bool m_hadSystemCertFile = false;

private Q_SLOTS:
    void initTestCase()
    {
#ifdef Q_OS_WIN
        // An authority left in the store by a run that was killed would count as trusted in every case.
        if (underWine() && !inFreshProcess()) {
            for (const QString& pemFile : {test::tlsCaFile(), test::otherCaFile()}) {
                const QString error = removeRoots(pemFile);
                QVERIFY2(error.isEmpty(), qPrintable(error));
            }
        }
#else
        // Before the first connection of the process: Connector/C reads its default socket only once.
        qputenv("MYSQL_UNIX_PORT", test::plainSocketPath().toLocal8Bit());
        m_hadSystemCertFile = qEnvironmentVariableIsSet("SSL_CERT_FILE");
        m_systemCertFile = qgetenv("SSL_CERT_FILE");
#endif
    }
    void cleanup()
    {
#ifndef Q_OS_WIN
        if (m_hadSystemCertFile)
            qputenv("SSL_CERT_FILE", m_systemCertFile);
        else
            qunsetenv("SSL_CERT_FILE");
#endif
    }

    void modes_data();
    void modes();
    void cycleCarriesItToLaterCommands();
};

void TestWebTls::modes_data()
{
    QTest::addColumn<Route>("route");
    QTest::addColumn<QString>("srvTls");
    QTest::addColumn<QString>("trusted"); // the authority the system trusts; empty: as installed
    QTest::addColumn<bool>("encrypted");  // connects, and with TLS or not
    QTest::addColumn<QString>("error");   // the error's text starts with this; empty: connects

    const QString ca = test::tlsCaFile();
    const QString other = test::otherCaFile();
    const QString noTls =
        QStringLiteral("TLS/SSL error: SSL is required, but the server does not support it");
    // OpenSSL names the reason in several ways (self-signed, unknown issuer, ...); Schannel's texts as
    // measured under Wine 8. After "Error" comes the Windows error code of the certificate check.
    const QString untrusted[] = {
        QStringLiteral("TLS/SSL error: "),
        QStringLiteral("TLS/SSL error: Server certificate validation failed. A certificate chain processed, "
                       "but terminated in a root certificate which is not trusted by the trust provider. "
                       "Error 0x800B0109(CERT_E_UNTRUSTEDROOT)")};
    const QString mismatch[] = {
        QStringLiteral("TLS/SSL error: Validation of SSL server certificate failed"),
        QStringLiteral(
            "TLS/SSL error: Server certificate validation failed. The certificate's CN name does not "
            "match the passed value. Error 0x800B010F(CERT_E_CN_NO_MATCH)")};
#ifdef Q_OS_WIN
    const int platform = 1;
#else
    const int platform = 0;
#endif

    const auto row = [](const char* name, Route route, const char* srvTls, const QString& trusted,
                        bool encrypted, const QString& error) {
        QTest::newRow(name) << route << QString::fromUtf8(srvTls) << trusted << encrypted << error;
    };
    using enum Route;
    row("0: plain, though the server offers TLS", CertificateName, "0", ca, false, {});
    row("empty: plain", CertificateName, "", ca, false, {});
    row("1: encrypted, certificate not checked", CertificateName, "1", other, true, {});
    row("2: authority trusted, name matches", CertificateName, "2", ca, true, {});
    row("2: authority not in the system's store", CertificateName, "2", {}, false, untrusted[platform]);
    row("2: another authority trusted", CertificateName, "2", other, false, untrusted[platform]);
    row("2: name not on the certificate", OtherName, "2", ca, false, mismatch[platform]);
    row("1: server without TLS", WithoutTls, "1", ca, false, noTls);
    row("2: server without TLS", WithoutTls, "2", ca, false, noTls);
    row("unknown value: no connect attempt", CertificateName, "evet", ca, false,
        QStringLiteral("Geçersiz şifreli bağlantı ayarı (SrvTLS): evet"));
}

void TestWebTls::modes()
{
    QFETCH(Route, route);
    QFETCH(QString, srvTls);
    QFETCH(QString, trusted);
    QFETCH(bool, encrypted);
    QFETCH(QString, error);

#ifdef Q_OS_WIN
    if (!inFreshProcess()) {
        const QString testCase = QStringLiteral("modes:") + QString::fromUtf8(QTest::currentDataTag());
        if (route == Route::WithoutTls) {
            runInFreshProcess(testCase, QString::number(test::plainPort()));
            return;
        }
        // Only "2" checks the certificate, so only its cases depend on the store.
        if (srvTls == u'2' && !trusted.isEmpty()) {
            if (!underWine())
                QSKIP("adds an authority to the user's Root store, which Windows asks the user to confirm");
            TrustedRoot root(trusted);
            QVERIFY2(root.error.isEmpty(), qPrintable(root.error));
            runInFreshProcess(testCase);
            return;
        }
    }
#else
    if (trusted.isEmpty())
        qunsetenv("SSL_CERT_FILE");
    else
        qputenv("SSL_CERT_FILE", trusted.toLocal8Bit());
#endif

    WebConnection c;
    c.setLogin({.SrvName = hostOf(route),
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
        try {
            c.open();
        } catch (const Error& e) {
            QFAIL(qPrintable(e.message()));
        }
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
#ifdef Q_OS_WIN
    if (!inFreshProcess()) {
        if (!underWine())
            QSKIP("adds an authority to the user's Root store, which Windows asks the user to confirm");
        TrustedRoot root(test::tlsCaFile());
        QVERIFY2(root.error.isEmpty(), qPrintable(root.error));
        runInFreshProcess(QStringLiteral("cycleCarriesItToLaterCommands"));
        return;
    }
#else
    qputenv("SSL_CERT_FILE", test::tlsCaFile().toLocal8Bit());
#endif
    test::SyncEnv env;
    const QList<test::Card> cards = test::numberedCards(3);
    test::addCards(cards);
    test::enqueue(test::codes(cards));
    env.host.login = {.SrvName = hostOf(Route::OtherName),
                      .SrvUser = QStringLiteral("web"),
                      .SrvPass = QStringLiteral("web"),
                      .SrvDB = test::webDatabase(),
                      .SrvTLS = QStringLiteral("2")};

    // A certificate that does not name the host: the tick fails at the connect and the queue stays.
    const QString error = test::errorOf([&] { env.sync.runQueueCycle(); });
    QVERIFY2(error.startsWith(QStringLiteral("TLS/SSL error: ")), qPrintable(error));
    QCOMPARE(test::queuedCodes(), test::codes(cards));
    QCOMPARE(test::webCodes(), QStringList{});

    env.host.login.SrvName = hostOf(Route::CertificateName);
    env.sync.runQueueCycle();
    QCOMPARE(test::queuedCodes(), QStringList{});
    QCOMPARE(test::webCodes(), test::codes(cards));
    QVERIFY(!env.data.web.isOpen());

    // A bulk command's statement, after the cycle closed the connection, opens it with the same login.
    env.data.webStatement.setText(QStringLiteral("SHOW SESSION STATUS LIKE 'Ssl_cipher'"));
    env.data.webStatement.open();
    QVERIFY(!env.data.webStatement.asText(QStringLiteral("Value")).isEmpty());
}

QTEST_GUILESS_MAIN(TestWebTls)
#include "test_web_tls.moc"
