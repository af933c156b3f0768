// The test environment itself: the fixtures, the admin helpers, and the server reached by the two
// client libraries the program uses, ODBC (the ERP side) and Connector/C (the web side).
#include "testsupport.h"

#include <QTest>

#include "odbcapi.h"
#include <mysql.h>

using namespace pavora::test;

namespace {

// Non-ASCII Turkish text that must come back unchanged through every path tested below.
const QString kTurkish = QStringLiteral("Şişe çay ığdır");

// length counts UTF-16 code units, not bytes.
QString fromWide(const SQLWCHAR* text, qsizetype length)
{
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(text), length);
}

// Just enough ODBC to prove the data source; the program's own client is elsewhere.
class OdbcSession
{
public:
    // ODBC 3 behaviour is set on the environment before the connection handle is allocated, the
    // order ODBC requires.
    OdbcSession()
    {
        SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &m_env);
        SQLSetEnvAttr(m_env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        SQLAllocHandle(SQL_HANDLE_DBC, m_env, &m_dbc);
    }
    // Disconnects only when connect succeeded and no test has disconnected itself (see
    // setConnected). The connection handle is freed before its environment.
    ~OdbcSession()
    {
        if (m_connected)
            SQLDisconnect(m_dbc);
        SQLFreeHandle(SQL_HANDLE_DBC, m_dbc);
        SQLFreeHandle(SQL_HANDLE_ENV, m_env);
    }

    // Empty on success, else the driver's message.
    QString connect(const QString& connectionString)
    {
        // A mutable copy, because the wide call takes a non-const pointer; SQL_NTS marks the text
        // as null-terminated.
        std::u16string text = connectionString.toStdU16String();
        // With no window handle and SQL_DRIVER_NOPROMPT, the driver must connect from the string
        // alone or fail.
        const SQLRETURN rc = SQLDriverConnectW(m_dbc, nullptr, reinterpret_cast<SQLWCHAR*>(text.data()),
                                               SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
        m_connected = SQL_SUCCEEDED(rc);
        return m_connected ? QString() : diagnostics(SQL_HANDLE_DBC, m_dbc);
    }

    // Runs sql; returns the first column of every row as text (empty for a statement without rows).
    QStringList query(const QString& sql, QString* error)
    {
        SQLHSTMT stmt = SQL_NULL_HSTMT;
        SQLAllocHandle(SQL_HANDLE_STMT, m_dbc, &stmt);
        std::u16string text = sql.toStdU16String();
        QStringList values;
        if (!SQL_SUCCEEDED(SQLExecDirectW(stmt, reinterpret_cast<SQLWCHAR*>(text.data()), SQL_NTS))) {
            *error = diagnostics(SQL_HANDLE_STMT, stmt);
        } else {
            SQLSMALLINT columns = 0;
            SQLNumResultCols(stmt, &columns);
            // columns is 0 for statements such as INSERT, so no fetch is attempted and an empty
            // list is returned.
            while (columns > 0 && SQL_SUCCEEDED(SQLFetch(stmt))) {
                SQLWCHAR buffer[512];
                SQLLEN length = 0;
                // The length comes back in bytes, hence the division by sizeof(SQLWCHAR) below.
                SQLGetData(stmt, 1, SQL_C_WCHAR, buffer, sizeof buffer, &length);
                // A NULL column becomes a null QString, which callers can tell apart from empty
                // text.
                values << (length == SQL_NULL_DATA ? QString()
                                                   : fromWide(buffer, length / qsizetype(sizeof(SQLWCHAR))));
            }
        }
        SQLFreeHandle(SQL_HANDLE_STMT, stmt);
        return values;
    }

    SQLHDBC dbc() const { return m_dbc; }
    void setConnected(bool connected) { m_connected = connected; }

    // The SQLSTATE and message of the first diagnostic record.
    static QString stateAndMessage(SQLSMALLINT type, SQLHANDLE handle)
    {
        // state is zero-filled, and exactly its 5 SQLSTATE characters are read back.
        SQLWCHAR state[6] = {};
        SQLWCHAR message[1024];
        SQLINTEGER native = 0;
        SQLSMALLINT length = 0;
        if (!SQL_SUCCEEDED(SQLGetDiagRecW(type, handle, 1, state, &native, message, 1024, &length)))
            return QStringLiteral("no diagnostics");
        return fromWide(state, 5) + u' ' + fromWide(message, length);
    }

private:
    // Same as stateAndMessage but returns the message only, the text shown when a connect or query
    // fails.
    static QString diagnostics(SQLSMALLINT type, SQLHANDLE handle)
    {
        SQLWCHAR state[6];
        SQLWCHAR message[1024];
        SQLINTEGER native = 0;
        SQLSMALLINT length = 0;
        if (!SQL_SUCCEEDED(SQLGetDiagRecW(type, handle, 1, state, &native, message, 1024, &length)))
            return QStringLiteral("no diagnostics");
        return fromWide(message, length);
    }

    SQLHENV m_env = SQL_NULL_HENV;
    SQLHDBC m_dbc = SQL_NULL_HDBC;
    bool m_connected = false;
};

// A Connector/C session as the web connection opens it: host "localhost" and no port, so the
// library takes the socket from MYSQL_UNIX_PORT (on Windows: TCP, the port from MYSQL_TCP_PORT).
MYSQL* connectWeb(const Account& account, QString* error)
{
    MYSQL* m = mysql_init(nullptr);
    // The character set is chosen before connecting, so the session uses utf8mb4 from the start.
    mysql_options(m, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    if (!mysql_real_connect(m, "localhost", account.user.toUtf8().constData(),
                            account.password.toUtf8().constData(), account.database.toUtf8().constData(), 0,
                            nullptr, 0)) {
        *error = QString::fromUtf8(mysql_error(m));
        // On failure the handle is closed here, so the caller gets nullptr and the error text
        // only.
        mysql_close(m);
        return nullptr;
    }
    return m;
}

// Returns false only when sending the query fails; the caller then reads mysql_error. Rows are
// copied with their lengths, so a raw BIT byte survives. They are read and freed even without out,
// so the connection is ready for the next query. A statement without a result set yields no rows.
bool runWeb(MYSQL* m, const QString& sql, QList<QByteArrayList>* out = nullptr)
{
    const QByteArray text = sql.toUtf8();
    if (mysql_real_query(m, text.constData(), static_cast<unsigned long>(text.size())) != 0)
        return false;
    if (MYSQL_RES* result = mysql_store_result(m)) {
        const unsigned count = mysql_num_fields(result);
        while (MYSQL_ROW row = mysql_fetch_row(result)) {
            const unsigned long* lengths = mysql_fetch_lengths(result);
            QByteArrayList values;
            for (unsigned i = 0; i < count; ++i)
                values << QByteArray(row[i], static_cast<qsizetype>(lengths[i]));
            if (out)
                out->append(values);
        }
        mysql_free_result(result);
    }
    return true;
}

} // namespace

// init empties both the ERP and the web database before every slot.
class TestHarness : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        resetErp();
        resetWeb();
    }

    // Reads the view's column names from information_schema in ordinal order. An empty database
    // name is passed to rows() for this server-wide query.
    void fixturesMatchTheStockCardRow()
    {
        // The view carries the stock-card row's 47 columns, in this order and with this case.
        const QStringList expected =
            QStringLiteral("Id Kod Kod2 Kod3 Kod4 Kod5 Barkod Aciklama Birim Kdv OzelKod Onay Birim2 Birim3 "
                           "Carp2 Carp3 KdvKod "
                           "Fiyat1 Fiyat2 Fiyat3 Giren Cikan Miktar AktifBirim1 OzelKod2 OzelKod3 OzelKod4 "
                           "OzelKod5 OzelAcik5 "
                           "OzelAcik4 OzelAcik3 OzelAcik2 Min Max Rafyeri KayitNo IslemTipi Islemli Marj "
                           "OrtaFiyat1 OrtaFiyat3 "
                           "IslemTarihi Mensei FiyatDegTar GtipKodu KdvDahil BarkodTipi")
                .split(QLatin1Char(' '));
        QStringList columns;
        for (const QStringList& row :
             rows(QString(), QStringLiteral("SELECT COLUMN_NAME FROM information_schema.COLUMNS WHERE "
                                            "TABLE_SCHEMA = 'pavora_erp' AND TABLE_NAME = 'VStokKart' "
                                            "ORDER BY ORDINAL_POSITION")))
            columns << row.first();
        QCOMPARE(columns, expected);
    }

    // Checks that exec, rows and scalar return text, keep empty text apart from NULL, and show a
    // BIT as 1 or 0, and that exec throws when a statement fails.
    void adminHelpersReadBackTextNullAndBit()
    {
        exec(erpDatabase(),
             QStringLiteral("INSERT INTO StokKart (Kod, Aciklama, Islemli, Kdv) "
                            "VALUES ('A1', 'Şişe çay ığdır', b'1', 18);\n"
                            "INSERT INTO StokKart (Kod, Aciklama, Islemli) VALUES ('A2', '', 0)"));
        const QList<QStringList> got = rows(
            erpDatabase(), QStringLiteral("SELECT Kod, Aciklama, Islemli, Kdv FROM VStokKart ORDER BY Id"));
        // A2 sets no Kdv, so it is NULL. The list comparison sees it as empty; isNull below tells
        // the two apart.
        QCOMPARE(got, (QList<QStringList>{{"A1", kTurkish, "1", "18"}, {"A2", "", "0", ""}}));
        QVERIFY(!got[1][1].isNull()); // empty text stays apart from NULL
        QVERIFY(got[1][3].isNull());
        QCOMPARE(scalar(erpDatabase(), QStringLiteral("SELECT COUNT(*) FROM StokKart")), QStringLiteral("2"));
        // A query with no row gives a null scalar.
        QVERIFY(scalar(erpDatabase(), QStringLiteral("SELECT Kod FROM StokKart WHERE Id < 0")).isNull());

        // A reset empties the tables again, in any web database.
        resetWeb(webStartAccount().database);
        exec(webStartAccount().database, QStringLiteral("INSERT INTO grup (Kod) VALUES ('G1')"));
        resetErp();
        resetWeb(webStartAccount().database);
        QCOMPARE(scalar(erpDatabase(), QStringLiteral("SELECT COUNT(*) FROM StokKart")), QStringLiteral("0"));
        QCOMPARE(scalar(webStartAccount().database, QStringLiteral("SELECT COUNT(*) FROM grup")),
                 QStringLiteral("0"));

        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 exec(erpDatabase(), QStringLiteral("SELECT * FROM Yok")));
    }

    // Connects through the DSN as the program does. It then checks that the text round-trips
    // through ODBC and through the admin helper, and that the insert is logged verbatim under the
    // ERP account.
    void odbcDataSourceReachesTheErpDatabase()
    {
        OdbcSession odbc;
        const QString connectError = odbc.connect(QStringLiteral("DSN=") + erpDsn());
        QVERIFY2(connectError.isEmpty(), qPrintable(connectError));

        const qint64 offset = generalLogSize();
        const QString insert =
            QStringLiteral("INSERT INTO StokKart (Kod, Aciklama) VALUES ('O1', 'Şişe çay ığdır')");
        QString error;
        odbc.query(insert, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        const QStringList read =
            odbc.query(QStringLiteral("SELECT Aciklama FROM VStokKart WHERE Kod = 'O1'"), &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));

        QCOMPARE(read, QStringList{kTurkish});
        QCOMPARE(scalar(erpDatabase(), QStringLiteral("SELECT Aciklama FROM StokKart WHERE Kod = 'O1'")),
                 kTurkish);
        QVERIFY(generalLogStatements(erpAccount().user, offset).contains(insert));
    }

    // The ERP stand-in refuses what SQL Server refuses (tests/standin, Linux only; Wine's half keeps the
    // plain driver): the program's ERP paths meet SQL Server's rules in every test.
    void erpStandInActsAsSqlServer()
    {
#ifndef Q_OS_LINUX
        QSKIP("the SQL Server-like layer is preloaded on Linux only");
#else
        // Two statement handles on one connection let the test show that a pending result blocks
        // the second handle.
        OdbcSession odbc;
        const QString connectError = odbc.connect(QStringLiteral("DSN=") + erpDsn());
        QVERIFY2(connectError.isEmpty(), qPrintable(connectError));
        const auto exec = [&](SQLHSTMT stmt, const QString& sql) {
            std::u16string text = sql.toStdU16String();
            return SQLExecDirectW(stmt, reinterpret_cast<SQLWCHAR*>(text.data()), SQL_NTS);
        };
        SQLHSTMT pending = SQL_NULL_HSTMT, next = SQL_NULL_HSTMT;
        SQLAllocHandle(SQL_HANDLE_STMT, odbc.dbc(), &pending);
        SQLAllocHandle(SQL_HANDLE_STMT, odbc.dbc(), &next);

        // A result neither read to its end nor closed keeps the connection busy.
        QVERIFY(SQL_SUCCEEDED(exec(pending, QStringLiteral("SELECT 1 UNION SELECT 2"))));
        // The first statement's result is still pending, so the second statement on the same
        // connection fails.
        QCOMPARE(exec(next, QStringLiteral("SELECT 3")), SQLRETURN(SQL_ERROR));
        const QString busy = OdbcSession::stateAndMessage(SQL_HANDLE_STMT, next);
        QVERIFY2(busy.contains(QStringLiteral("Connection is busy with results for another command")),
                 qPrintable(busy));
        // Closing the pending cursor frees the connection, and the same statement then succeeds.
        SQLFreeStmt(pending, SQL_CLOSE);
        QVERIFY(SQL_SUCCEEDED(exec(next, QStringLiteral("SELECT 3"))));
        SQLFreeStmt(next, SQL_CLOSE);

        // The data source's statement time-out reads as SQL Server's.
        QCOMPARE(exec(next, QStringLiteral("SELECT SLEEP(30)")), SQLRETURN(SQL_ERROR));
        const QString timeout = OdbcSession::stateAndMessage(SQL_HANDLE_STMT, next);
        // HYT00 is the ODBC time-out state; SLEEP(30) must outlast the data source's statement
        // time-out.
        QVERIFY2(timeout.startsWith(QStringLiteral("HYT00")), qPrintable(timeout));
        SQLFreeHandle(SQL_HANDLE_STMT, pending);
        SQLFreeHandle(SQL_HANDLE_STMT, next);

        // No disconnect in manual-commit mode: 25000, and the connection stays.
        SQLSetConnectAttrW(odbc.dbc(), SQL_ATTR_AUTOCOMMIT,
                           reinterpret_cast<SQLPOINTER>(SQLULEN(SQL_AUTOCOMMIT_OFF)), SQL_IS_UINTEGER);
        QCOMPARE(SQLDisconnect(odbc.dbc()), SQLRETURN(SQL_ERROR));
        const QString refused = OdbcSession::stateAndMessage(SQL_HANDLE_DBC, odbc.dbc());
        QVERIFY2(refused.startsWith(QStringLiteral("25000")), qPrintable(refused));
        QString error;
        // The refused disconnect left the connection usable.
        QCOMPARE(odbc.query(QStringLiteral("SELECT 4"), &error), QStringList{QStringLiteral("4")});
        // Rolling back and restoring autocommit removes the condition, so the disconnect then
        // succeeds.
        SQLEndTran(SQL_HANDLE_DBC, odbc.dbc(), SQL_ROLLBACK);
        SQLSetConnectAttrW(odbc.dbc(), SQL_ATTR_AUTOCOMMIT,
                           reinterpret_cast<SQLPOINTER>(SQLULEN(SQL_AUTOCOMMIT_ON)), SQL_IS_UINTEGER);
        QVERIFY(SQL_SUCCEEDED(SQLDisconnect(odbc.dbc())));
        // Tells the destructor that the connection is already closed.
        odbc.setConnected(false);
#endif
    }

    void connectorCReachesTheWebDatabaseOverTheSocket()
    {
        // Connection and command counts of the web account are taken around one connect and two
        // queries, to show that nothing else is sent.
        const qint64 connectionsBefore = userConnections(webAccount().user);
        QString error;
        MYSQL* web = connectWeb(webAccount(), &error);
        QVERIFY2(web, qPrintable(error));
        const qint64 offset = generalLogSize();
        const qint64 commandsBefore = userCommands(webAccount().user);

        const QString insert = QStringLiteral(
            "INSERT INTO StokKarti (Kod, Aciklama, B2B) VALUES ('W1', 'Şişe çay ığdır', b'1') ; ");
        const QString select = QStringLiteral("SELECT Aciklama, B2B\nFROM StokKarti\nWHERE Kod = 'W1'");
        QList<QByteArrayList> read;
        // The select runs only if the insert succeeded.
        const bool sent = runWeb(web, insert) && runWeb(web, select, &read);
        // The error text is taken before mysql_close frees the handle.
        const QString runError = QString::fromUtf8(mysql_error(web));
        mysql_close(web);
        QVERIFY2(sent, qPrintable(runError));

        QCOMPARE(read.size(), 1);
        QCOMPARE(QString::fromUtf8(read[0][0]), kTurkish);
        QCOMPARE(read[0][1], QByteArray(1, '\x01')); // BIT(1) arrives as a raw byte
        // FirmaId reads 1 although the insert does not set it.
        QCOMPARE(rows(webDatabase(), QStringLiteral("SELECT Aciklama, B2B, FirmaId FROM StokKarti")),
                 (QList<QStringList>{{kTurkish, "1", "1"}}));

        // Exactly these two texts, the line breaks kept, and nothing else from this account; the
        // server drops the trailing " ; " before logging.
        QCOMPARE(generalLogStatements(webAccount().user, offset), (QStringList{asLogged(insert), select}));
        QVERIFY(asLogged(insert).endsWith(QLatin1String("b'1')")));
        // Exactly the two statements sent count as commands, and exactly one connection is added.
        QCOMPARE(userCommands(webAccount().user) - commandsBefore, 2);
        QCOMPARE(userConnections(webAccount().user) - connectionsBefore, 1);

        // The web table holds duplicate codes.
        exec(webDatabase(), QStringLiteral("INSERT INTO StokKarti (Kod) VALUES ('W1')"));
        QCOMPARE(scalar(webDatabase(), QStringLiteral("SELECT COUNT(*) FROM StokKarti WHERE Kod = 'W1'")),
                 QStringLiteral("2"));
    }

    // AccountOutage cuts the web account for its scope: the open session fails and new logins are
    // refused, while the start account still connects. After the scope, the web account can log in
    // again.
    void accountOutageCutsOnlyThatAccount()
    {
        QString error;
        MYSQL* web = connectWeb(webAccount(), &error);
        QVERIFY2(web, qPrintable(error));
        {
            AccountOutage outage(webAccount().user);
            // The session opened before the outage can no longer run a statement.
            QVERIFY(!runWeb(web, QStringLiteral("SELECT 1")));
            mysql_close(web);
            // Counted after the old session is closed, so only the refused login could change the
            // number.
            const qint64 connectionsBefore = userConnections(webAccount().user);
            const qint64 offset = generalLogSize();
            web = connectWeb(webAccount(), &error);
            QVERIFY(!web);
            QCOMPARE(error, QStringLiteral("Access denied, this account is locked"));
            // A refused login is not counted as a connection, but the log shows the attempt.
            QCOMPARE(userConnections(webAccount().user), connectionsBefore);
            QStringList attempts;
            // Only the web account's entries since offset are kept; they must be the one Connect
            // attempt, with the transport used.
            for (const LogEntry& entry : generalLogEntries(offset)) {
                if (entry.user == webAccount().user)
                    attempts << entry.command + QLatin1Char(' ') + entry.text;
            }
#ifdef Q_OS_WIN
            const QString transport = QStringLiteral("TCP/IP");
#else
            const QString transport = QStringLiteral("Socket");
#endif
            QCOMPARE(attempts,
                     QStringList{QStringLiteral("Connect web@localhost on pavora_web using ") + transport});

            MYSQL* other = connectWeb(webStartAccount(), &error);
            QVERIFY2(other, qPrintable(error));
            mysql_close(other);
        }
        // Once the outage ends, a new login succeeds.
        web = connectWeb(webAccount(), &error);
        QVERIFY2(web, qPrintable(error));
        mysql_close(web);
    }
};

QTEST_GUILESS_MAIN(TestHarness)
#include "test_harness.moc"
