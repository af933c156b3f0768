/*
 * Exercises the program's two connection kinds, the ERP side over ODBC and the web side, against
 * live test databases, and also the pure helpers that build ODBC connection strings, per-session
 * statements and placeholder SQL text. The helper tests are table-driven and need no server. Each
 * live test builds a Probe, which resets the probe table, then drives a Query through setText,
 * binding, open or execute and cursor moves. It compares the results with what test support reads
 * through its own admin path. Most live tests run once per side through sides_data, while the
 * ERP-only tests cover late errors, transaction endings and exact value transfer.
 */
#include "datacomponents.h"
#include "testsupport.h"

#include <QElapsedTimer>
#include <QTest>

#include <memory>
#include <vector>

using namespace pavora;

namespace {

// Run through the admin path on the chosen side before each live test, so every test starts from
// an empty table with an auto-increment id and one column for each value type the tests
// round-trip: text, double, one bit, millisecond time stamp and integer.
const char* const probeTable =
    "DROP TABLE IF EXISTS probe;"
    "CREATE TABLE probe(id INT AUTO_INCREMENT PRIMARY KEY, s VARCHAR(100), d DOUBLE,"
    " b BIT(1), dt DATETIME(3), i INT);";

// Shared by Probe and by erpTransaction's second session, so both reach the same ERP test database
// with the same account.
ErpLogin testErpLogin()
{
    // Designated initialisers must follow ErpLogin's member order, the same order that the
    // positional initialisers in connectionString and windowsAuthentication rely on.
    return ErpLogin{.SQLSunucu = test::erpDsn(),
                    .SQLKull = QStringLiteral("erp"),
                    .SQLPass = QStringLiteral("erp"),
                    .SQLDB = test::erpDatabase(),
                    .QoFirma = QStringLiteral("1")};
}

// One connection of either kind, opened on the test databases through the program's own mapping.
struct Probe
{
    ErpConnection erp;
    WebConnection web;
    bool isErp;
    // Bound in the initialiser list to erp or web; both are declared above it, so they are already
    // constructed when it is bound. Tests go through this reference when the behaviour must hold
    // for either side.
    Connection& connection;
    // The database that test::exec and test::rows address directly for the chosen side, bypassing
    // the connection under test.
    QString database;

    // Configures both connections but does not open them; implicitConnectRunsHook relies on the
    // chosen connection still being closed after construction.
    explicit Probe(bool erpSide)
        : isErp(erpSide), connection(erpSide ? static_cast<Connection&>(erp) : web),
          database(erpSide ? test::erpDatabase() : test::webDatabase())
    {
        // Uses the same erpOdbcConnectionString mapping that connectionString checks with explicit
        // data-source and driver lists.
        erp.setConnectionString(erpOdbcConnectionString(testErpLogin()));
        web.setLogin({.SrvName = QStringLiteral("localhost"),
                      .SrvUser = QStringLiteral("web"),
                      .SrvPass = QStringLiteral("web"),
                      .SrvDB = test::webDatabase()});
        // fromLatin1 is enough because the script is plain ASCII.
        test::exec(database, QString::fromLatin1(probeTable));
    }
};

} // namespace

// QtTest runs each private slot as a test. A slot named X_data supplies the rows for X, and QFETCH
// inside X reads the current row's columns by name and type.
class TestConnections : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void sqlTextMarkers_data();
    void sqlTextMarkers();
    void connectionString_data();
    void connectionString();
    void windowsAuthentication();
    void sessionStatements_data();
    void sessionStatements();

    // One row per side; each live test's _data slot forwards here, so that test runs once on the
    // ERP connection and once on the web connection.
    void sides_data();
    void namedParametersAndTrailingText_data() { sides_data(); }
    void namedParametersAndTrailingText();
    void turkishTextAndTypesRoundTrip_data() { sides_data(); }
    void turkishTextAndTypesRoundTrip();
    void cursorAndAfterMove_data() { sides_data(); }
    void cursorAndAfterMove();
    void declaredFieldMissing_data() { sides_data(); }
    void declaredFieldMissing();
    void implicitConnectRunsHook_data() { sides_data(); }
    void implicitConnectRunsHook();
    void serverErrorIsClean_data() { sides_data(); }
    void serverErrorIsClean();

    // ERP-only tests, each built on Probe(true) or on an ErpConnection directly.
    void erpErrorAfterFirstResult();
    void erpTransaction_data();
    void erpTransaction();
    void erpValuesArriveWhole_data();
    void erpValuesArriveWhole();

    // Failed-connect tests that build their own connection and need no probe table.
    void freeTdsFailsQuickly();
    void webRefusedConnection();
};

// Markers are listed in text order with repeats, as "VALUES (:pKod,:pAcik,:pKod)" gives three
// names and three placeholders. Colons inside single-quoted, double-quoted or backtick text,
// including a doubled '' escape, are not markers, and neither is a "::" cast. Text around the
// markers, trailing blanks and semicolons included, is kept verbatim.
void TestConnections::sqlTextMarkers_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("markers");
    QTest::addColumn<QString>("withPlaceholders");
    QTest::newRow("plain") << "SELECT * FROM StokKarti WHERE Kod =:pKod  " << QStringList{"pKod"}
                           << "SELECT * FROM StokKarti WHERE Kod =?  ";
    QTest::newRow("trailing semicolon") << "DELETE FROM StokKarti WHERE FirmaId=:pId ; " << QStringList{"pId"}
                                        << "DELETE FROM StokKarti WHERE FirmaId=? ; ";
    QTest::newRow("colon inside literals")
        << "SELECT ':a', \"b:c\", `x:y` FROM t WHERE z=:p AND w='it''s :q'" << QStringList{"p"}
        << "SELECT ':a', \"b:c\", `x:y` FROM t WHERE z=? AND w='it''s :q'";
    QTest::newRow("repeated and adjacent")
        << "VALUES (:pKod,:pAcik,:pKod)" << QStringList{"pKod", "pAcik", "pKod"} << "VALUES (?,?,?)";
    QTest::newRow("double colon is no marker")
        << "SELECT a::int, :p" << QStringList{"p"} << "SELECT a::int, ?";
    QTest::newRow("none") << "TRUNCATE TABLE grup; " << QStringList{} << "TRUNCATE TABLE grup; ";
}

void TestConnections::sqlTextMarkers()
{
    QFETCH(QString, text);
    QFETCH(QStringList, markers);
    QFETCH(QString, withPlaceholders);
    const SqlText sql = SqlText::parse(text);
    QCOMPARE(sql.markers, markers);
    // The placeholder is passed in, so the same parsed text can serve each driver's placeholder
    // style; "?" is the one checked here.
    QCOMPARE(sql.withPlaceholders(QStringLiteral("?")), withPlaceholders);
}

// If the server name matches a listed data source exactly, the DSN= form is used; matching is
// case-sensitive, so "erp" does not match server "ERP". Otherwise a driver is picked: 18 before
// 17, 17 before FreeTDS, and SQL Server when it is the only one. Driver 18 adds
// TrustServerCertificate, and FreeTDS adds its TDS version and charset. A password containing a
// semicolon, a brace or outer blanks is wrapped in braces with each closing brace doubled, so
// "{x}y" becomes "{{x}}y}".
void TestConnections::connectionString_data()
{
    QTest::addColumn<QStringList>("dataSources");
    QTest::addColumn<QStringList>("drivers");
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("expected");
    const QStringList all = {"SQL Server", "FreeTDS", "ODBC Driver 17 for SQL Server",
                             "ODBC Driver 18 for SQL Server"};
    QTest::newRow("data source found") << QStringList{"ERP", "Other"} << all << "ERP"
                                       << "pw"
                                       << "DSN=ERP;UID=sa;PWD=pw;DATABASE=QO_FIRMA";
    QTest::newRow("driver 18 first")
        << QStringList{} << all << "srv\\SQLEXPRESS"
        << "pw"
        << "DRIVER={ODBC Driver 18 for SQL Server};SERVER=srv\\SQLEXPRESS;UID=sa;PWD=pw;"
           "DATABASE=QO_FIRMA;TrustServerCertificate=yes";
    QTest::newRow("driver 17 next")
        << QStringList{} << QStringList{"FreeTDS", "ODBC Driver 17 for SQL Server"} << "srv"
        << "pw"
        << "DRIVER={ODBC Driver 17 for SQL Server};SERVER=srv;UID=sa;PWD=pw;DATABASE=QO_FIRMA";
    // Both "." and "(local)" become localhost, and any instance suffix after the backslash is
    // kept.
    QTest::newRow("FreeTDS, dot instance")
        << QStringList{} << QStringList{"FreeTDS", "MariaDB"} << ".\\SQLEXPRESS"
        << "pw"
        << "DRIVER={FreeTDS};SERVER=localhost\\SQLEXPRESS;UID=sa;PWD=pw;"
           "DATABASE=QO_FIRMA;TDS_Version=7.4;ClientCharset=UTF-8";
    QTest::newRow("(local) without instance")
        << QStringList{} << QStringList{"SQL Server"} << "(local)"
        << "pw"
        << "DRIVER={SQL Server};SERVER=localhost;UID=sa;PWD=pw;DATABASE=QO_FIRMA";
    QTest::newRow("data source name is exact")
        << QStringList{"erp"} << QStringList{"SQL Server"} << "ERP"
        << "pw"
        << "DRIVER={SQL Server};SERVER=ERP;UID=sa;PWD=pw;DATABASE=QO_FIRMA";
    QTest::newRow("semicolon cannot inject") << QStringList{"ERP"} << all << "ERP"
                                             << "a;DATABASE=master"
                                             << "DSN=ERP;UID=sa;PWD={a;DATABASE=master};DATABASE=QO_FIRMA";
    QTest::newRow("braces doubled") << QStringList{"ERP"} << all << "ERP"
                                    << "{x}y"
                                    << "DSN=ERP;UID=sa;PWD={{x}}y};DATABASE=QO_FIRMA";
    QTest::newRow("outer blanks kept") << QStringList{"ERP"} << all << "ERP"
                                       << " pw "
                                       << "DSN=ERP;UID=sa;PWD={ pw };DATABASE=QO_FIRMA";
}

void TestConnections::connectionString()
{
    QFETCH(QStringList, dataSources);
    QFETCH(QStringList, drivers);
    QFETCH(QString, server);
    QFETCH(QString, password);
    QFETCH(QString, expected);
    // Positional order: server, user, password, database, then the last field.
    const ErpLogin login{server, QStringLiteral("sa"), password, QStringLiteral("QO_FIRMA"),
                         QStringLiteral("1")};
    QCOMPARE(erpOdbcConnectionString(login, dataSources, drivers), expected);
}

// An empty user switches to Trusted_Connection=yes and drops UID and PWD, so the "ignored"
// password never appears. This holds for both the driver form and the DSN form, and the DSN form
// needs no driver list.
void TestConnections::windowsAuthentication()
{
    const ErpLogin login{QStringLiteral("srv"), QString(), QStringLiteral("ignored"),
                         QStringLiteral("QO_FIRMA"), QStringLiteral("1")};
    QCOMPARE(erpOdbcConnectionString(login, {}, {QStringLiteral("ODBC Driver 17 for SQL Server")}),
             QStringLiteral("DRIVER={ODBC Driver 17 for SQL Server};SERVER=srv;Trusted_Connection=yes;"
                            "DATABASE=QO_FIRMA"));
    QCOMPARE(erpOdbcConnectionString(login, {QStringLiteral("srv")}, {}),
             QStringLiteral("DSN=srv;Trusted_Connection=yes;DATABASE=QO_FIRMA"));
}

// Judging by the expected texts, the lock time-out is given in seconds: 3 becomes 3000 for SQL
// Server's millisecond LOCK_TIMEOUT and stays 3 for innodb_lock_wait_timeout. A DBMS name that is
// not recognised gets no statements at all.
void TestConnections::sessionStatements_data()
{
    QTest::addColumn<QString>("dbms");
    QTest::addColumn<QStringList>("statements");
    QTest::newRow("SQL Server") << "Microsoft SQL Server"
                                << QStringList{"SET LOCK_TIMEOUT 3000", "SET DEADLOCK_PRIORITY LOW"};
    QTest::newRow("the MariaDB stand-in")
        << "MariaDB" << QStringList{"SET SESSION innodb_lock_wait_timeout=3"};
    QTest::newRow("another server") << "PostgreSQL" << QStringList{};
}

void TestConnections::sessionStatements()
{
    QFETCH(QString, dbms);
    QFETCH(QStringList, statements);
    QCOMPARE(erpSessionStatements(dbms, {.lock = 3}), statements);
}

void TestConnections::sides_data()
{
    QTest::addColumn<bool>("erpSide");
    QTest::newRow("ERP over ODBC") << true;
    QTest::newRow("web over Connector/C") << false;
}

// Bound values are sent as data and never re-parsed, so binding ":pI" to pS does not create a
// marker. Bind order is independent of text order, and bindings persist across executes: the
// second insert reuses pI=7. The table then holds ('a:b',7) and (':pI',7). The select matches only
// s=':pI', since i=-1 matches nothing, which gives one row.
void TestConnections::namedParametersAndTrailingText()
{
    QFETCH(bool, erpSide);
    Probe p(erpSide);
    Query q(p.connection, QStringLiteral("q"));
    q.setText(QStringLiteral("INSERT INTO probe(s, i) VALUES (:pS, :pI); "));
    QCOMPARE(q.parameterNames(), (QStringList{"pS", "pI"}));
    q.bindInteger(QStringLiteral("pI"), 7);
    q.bindText(QStringLiteral("pS"), QStringLiteral("a:b"));
    q.execute();
    q.bindText(QStringLiteral("pS"), QStringLiteral(":pI"));
    q.execute();

    q.setText(QStringLiteral("SELECT s, ':pS' AS lit FROM probe WHERE s=:pS OR i=:pI  "));
    q.bindText(QStringLiteral("pS"), QStringLiteral(":pI"));
    q.bindInteger(QStringLiteral("pI"), -1);
    q.open();
    QCOMPARE(q.rowCount(), 1);
    // The column is named "s", so field lookup ignores case.
    QCOMPARE(q.asText(QStringLiteral("S")), QStringLiteral(":pI"));
    // The quoted ':pS' came back as literal text, confirming that it was not taken as a marker.
    QCOMPARE(q.asText(QStringLiteral("lit")), QStringLiteral(":pS"));

    // A new text drops the old parameters; an unknown or unbound name is an error, not a silent NULL.
    q.setText(QStringLiteral("SELECT * FROM probe WHERE i=:pOnly"));
    // Setting new text closes the open result.
    QVERIFY(!q.isOpen());
    // pS is not in the new text, so binding it is rejected.
    QVERIFY_THROWS_EXCEPTION(DbError, q.bindText(QStringLiteral("pS"), QStringLiteral("x")));
    // pOnly was never bound, and opening with it unbound throws instead of sending NULL.
    QVERIFY_THROWS_EXCEPTION(DbError, q.open());
}

void TestConnections::turkishTextAndTypesRoundTrip()
{
    QFETCH(bool, erpSide);
    Probe p(erpSide);
    const QString turkish = QStringLiteral("Şişe çay ığdır");
    const QDateTime when(QDate(2020, 8, 3), QTime(10, 11, 12, 345));
    Query q(p.connection, QStringLiteral("q"));
    q.setText(QStringLiteral("INSERT INTO probe(s, d, b, dt, i) VALUES (:pS, :pD, :pB, :pT, :pI)"));
    q.bindText(QStringLiteral("pS"), turkish);
    q.bindFloat(QStringLiteral("pD"), 14.25);
    q.bindBoolean(QStringLiteral("pB"), true);
    q.bindDateTime(QStringLiteral("pT"), when);
    // Close to INT's lower limit, so it checks that no narrowing or sign loss happens on the way.
    q.bindInteger(QStringLiteral("pI"), -2147483647);
    q.execute();
    // The NULL row is written by the admin path, so the null-reading checks below do not depend on
    // binding code.
    test::exec(p.database, QStringLiteral("INSERT INTO probe(s) VALUES (NULL)"));

    // What the server holds, read by the admin connection, not by the code under test.
    const auto stored =
        test::rows(p.database, QStringLiteral("SELECT s, d, b, dt, i FROM probe WHERE s IS NOT NULL"));
    // The bit is stored as 1, and the milliseconds of the time stamp survive the DATETIME(3)
    // column.
    QCOMPARE(stored.value(0), (QStringList{turkish, "14.25", "1", "2020-08-03 10:11:12.345", "-2147483647"}));

    q.setText(QStringLiteral("SELECT * FROM probe WHERE s=:pS OR s IS NULL ORDER BY id"));
    q.bindText(QStringLiteral("pS"), turkish);
    q.open();
    // ORDER BY id puts the Turkish row first and the NULL row second.
    QCOMPARE(q.rowCount(), 2);
    QCOMPARE(q.asText(QStringLiteral("s")), turkish);
    QCOMPARE(q.asFloat(QStringLiteral("d")), 14.25);
    QCOMPARE(q.asBoolean(QStringLiteral("b")), true);
    QCOMPARE(q.asInteger(QStringLiteral("i")), -2147483647);
    // A DATETIME column read as text comes back as "yyyy-MM-dd hh:mm:ss.zzz" with milliseconds.
    QCOMPARE(q.asText(QStringLiteral("dt")), QStringLiteral("2020-08-03 10:11:12.345"));
    q.next();
    // A NULL field reads as an empty string, zero or false rather than throwing.
    QVERIFY(q.isNull(QStringLiteral("s")));
    QCOMPARE(q.asText(QStringLiteral("s")), QString());
    QCOMPARE(q.asFloat(QStringLiteral("d")), 0.0);
    QCOMPARE(q.asInteger(QStringLiteral("i")), 0);
    QCOMPARE(q.asBoolean(QStringLiteral("b")), false);
}

// recNo is 1-based and is -1 on an empty result. The after-move hook fires on each move onto a
// row, including the first row that open lands on. It does not fire on an empty open, on a last()
// that stays put, or on a next() that steps past the end.
void TestConnections::cursorAndAfterMove()
{
    QFETCH(bool, erpSide);
    Probe p(erpSide);
    test::exec(p.database, QStringLiteral("INSERT INTO probe(i) VALUES (1),(2),(3)"));
    Query q(p.connection, QStringLiteral("q"));
    int moves = 0;
    q.setAfterMove([&] { ++moves; });

    q.setText(QStringLiteral("SELECT * FROM probe WHERE i > 100"));
    q.open();
    QCOMPARE(q.rowCount(), 0);
    QCOMPARE(q.recNo(), -1);
    QVERIFY(q.eof());
    QCOMPARE(moves, 0);

    q.setText(QStringLiteral("SELECT * FROM probe ORDER BY i"));
    q.open();
    QCOMPARE(q.rowCount(), 3);
    QCOMPARE(q.recNo(), 1);
    QCOMPARE(moves, 1);
    q.next();
    QCOMPARE(q.recNo(), 2);
    QCOMPARE(moves, 2);
    q.last();
    QCOMPARE(q.recNo(), 3);
    QCOMPARE(moves, 3);
    q.last(); // already there: no move
    QCOMPARE(moves, 3);
    QVERIFY(!q.eof());
    q.next(); // past the end
    QVERIFY(q.eof());
    QCOMPARE(moves, 3);

    // Opening again re-runs the statement and sees rows written since.
    test::exec(p.database, QStringLiteral("INSERT INTO probe(i) VALUES (4)"));
    // Opening an already open query re-executes the statement and goes back to the first row.
    q.open();
    QCOMPARE(q.rowCount(), 4);
    QCOMPARE(q.recNo(), 1);
    q.close();
    // With no result, asking for the position is an error rather than a sentinel value.
    QVERIFY_THROWS_EXCEPTION(DbError, q.recNo());
}

// Opening checks that every declared field is present in the result. The error names both the
// query and the missing column.
void TestConnections::declaredFieldMissing()
{
    QFETCH(bool, erpSide);
    Probe p(erpSide);
    Query q(p.connection, QStringLiteral("qUrunKart1"));
    q.setDeclaredFields({QStringLiteral("S"), QStringLiteral("Kod")});
    q.setText(QStringLiteral("SELECT * FROM probe"));
    try {
        q.open();
        QFAIL("an open without a declared column must fail");
    } catch (const DbError& e) {
        QVERIFY2(e.message().contains(QStringLiteral("qUrunKart1")) &&
                     e.message().contains(QStringLiteral("Kod")),
                 qPrintable(e.message()));
    }
    // A failed field check leaves the query closed.
    QVERIFY(!q.isOpen());
    // "S" is matched by the column s, since only the aliased Kod was needed to make this open
    // succeed.
    q.setText(QStringLiteral("SELECT s, s AS Kod FROM probe"));
    q.open();
    QVERIFY(q.isOpen());
}

// The first statement on a closed connection opens it and runs the after-connect hook once, after
// isOpen already reports true. Later statements reuse the link, and an explicit close followed by
// a query connects again and reruns the hook.
void TestConnections::implicitConnectRunsHook()
{
    QFETCH(bool, erpSide);
    Probe p(erpSide);
    int hooks = 0;
    bool openInHook = false;
    p.connection.setAfterConnect([&] {
        ++hooks;
        openInHook = p.connection.isOpen();
    });
    Query q(p.connection, QStringLiteral("q"));
    q.setText(QStringLiteral("INSERT INTO probe(i) VALUES (1)"));
    QVERIFY(!p.connection.isOpen());
    q.execute();
    QCOMPARE(hooks, 1);
    QVERIFY(openInHook);
    q.setText(QStringLiteral("SELECT * FROM probe"));
    q.open();
    QCOMPARE(hooks, 1);
    p.connection.close();
    q.open();
    QCOMPARE(hooks, 2);
    // The earlier insert survives the reconnect, so it was committed on its own.
    QCOMPARE(q.rowCount(), 1);
}

// The server's message is passed on, naming the missing table, but the statement text is not added
// to it.
void TestConnections::serverErrorIsClean()
{
    QFETCH(bool, erpSide);
    Probe p(erpSide);
    Query q(p.connection, QStringLiteral("q"));
    q.setText(QStringLiteral("SELECT * FROM NoSuchTable"));
    try {
        q.open();
        QFAIL("expected an error");
    } catch (const DbError& e) {
        QVERIFY2(e.message().contains(QStringLiteral("NoSuchTable")), qPrintable(e.message()));
        QVERIFY2(!e.message().contains(QStringLiteral("SELECT")), qPrintable(e.message()));
    }
    // A failed open leaves the query closed.
    QVERIFY(!q.isOpen());
}

// An error that comes after a first result (a trigger's, a procedure's) is an error of the statement,
// whether its rows are read or not.
void TestConnections::erpErrorAfterFirstResult()
{
    // The procedure yields a result set and only then signals. Both open, which reads rows, and
    // execute, which does not, must surface that later error.
    Probe p(true);
    test::exec(p.database, QStringLiteral("DROP PROCEDURE IF EXISTS failsLate"));
    test::exec(p.database, QStringLiteral("CREATE PROCEDURE failsLate() BEGIN SELECT 1 AS a; "
                                          "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'late failure'; END"));
    Query q(p.erp, QStringLiteral("q"));
    q.setText(QStringLiteral("CALL failsLate()"));
    for (const bool rows : {true, false}) {
        try {
            if (rows)
                q.open();
            else
                q.execute();
            QFAIL("expected an error");
        } catch (const DbError& e) {
            QVERIFY2(e.message().contains(QStringLiteral("late failure")), qPrintable(e.message()));
        }
    }
    // The connection is free for the next statement.
    q.setText(QStringLiteral("SELECT 2 AS b"));
    q.open();
    QCOMPARE(q.asText(QStringLiteral("b")), QStringLiteral("2"));
}

// The table starts with two rows and the transaction deletes one, so only a commit leaves one row.
// Every other ending leaves two.
void TestConnections::erpTransaction_data()
{
    QTest::addColumn<QString>("ending");
    QTest::addColumn<int>("rowsAfter");
    QTest::newRow("committed") << "commit" << 1;
    QTest::newRow("rolled back") << "rollback" << 2;
    QTest::newRow("statement error inside") << "error" << 2;
    QTest::newRow("statement time-out inside") << "time-out" << 2;
    QTest::newRow("lock time-out inside") << "lock" << 2;
    QTest::newRow("closed inside") << "close" << 2;
    QTest::newRow("link lost inside") << "link lost" << 2;
}

// However a transaction ends, what it did stands only when committed, and the connection is back in
// autocommit: a later statement is seen by others at once.
void TestConnections::erpTransaction()
{
    QFETCH(QString, ending);
    QFETCH(int, rowsAfter);
    Probe p(true);
    // A one-second lock wait keeps the lock case short.
    p.erp.setTimeouts({.lock = 1});
    const QString count = QStringLiteral("SELECT COUNT(*) FROM probe");
    Query q(p.erp, QStringLiteral("q"));
    q.setText(QStringLiteral("INSERT INTO probe(i) VALUES (1), (2)"));
    q.execute();
    // Reuses q and replaces its text, so it is called only outside the work being tested.
    const auto session = [&] {
        q.setText(QStringLiteral("SELECT CONNECTION_ID() AS id"));
        q.open();
        return q.asText(QStringLiteral("id"));
    };
    const QString before = session();
    // A user's session of its own, holding a lock that the transaction runs into.
    ErpConnection user;
    user.setConnectionString(erpOdbcConnectionString(testErpLogin()));

    {
        ErpTransaction transaction(p.erp);
        q.setText(QStringLiteral("DELETE FROM probe WHERE i=1"));
        q.execute();
        // The admin path still sees two rows, so the delete is not yet visible outside the
        // transaction.
        QCOMPARE(test::rows(p.database, count), QList<QStringList>{QStringList{"2"}});
        if (ending == QLatin1String("commit")) {
            transaction.commit();
        } else if (ending == QLatin1String("rollback")) {
            transaction.rollBack();
        } else if (ending == QLatin1String("error")) {
            q.setText(QStringLiteral("SELECT * FROM NoSuchTable"));
            QVERIFY_THROWS_EXCEPTION(DbError, q.open());
        } else if (ending == QLatin1String("time-out")) {
            // Longer than the data source's statement time-out.
            q.setText(QStringLiteral("SELECT SLEEP(30) FROM probe"));
            QVERIFY_THROWS_EXCEPTION(DbError, q.open());
            // Rolled back at once: a transaction that went on would be refused here.
            q.setText(count);
            QVERIFY_THROWS_EXCEPTION(DbError, q.open());
        } else if (ending == QLatin1String("lock")) {
            test::exec(p.database,
                       QStringLiteral("DROP TABLE IF EXISTS held; CREATE TABLE held(i INT PRIMARY "
                                      "KEY); INSERT INTO held VALUES (1)"));
            // A second ERP session, in its own transaction, updates the only row of held and so
            // holds it for the rest of this branch.
            ErpTransaction editing(user);
            Query edit(user, QStringLiteral("edit"));
            edit.setText(QStringLiteral("UPDATE held SET i=2"));
            edit.execute();
            q.setText(QStringLiteral("SELECT * FROM held"));
            // Running into the other session's lock surfaces as the distinct ErpLockConflict type.
            QVERIFY_THROWS_EXCEPTION(ErpLockConflict, q.open());
        } else if (ending == QLatin1String("close")) {
            // After closing inside the transaction, the test waits up to five seconds until the
            // server lists no sessions for the erp account.
            p.erp.close();
            QTRY_COMPARE_WITH_TIMEOUT(
                test::scalar({}, QStringLiteral("SELECT COUNT(*) FROM information_schema.PROCESSLIST "
                                                "WHERE USER='erp'")),
                QStringLiteral("0"), 5000);
        } else {
            // Every erp session is killed on the server. The first open after that must fail, and
            // so must a retry.
            test::killConnections(QStringLiteral("erp"));
            q.setText(count);
            QVERIFY_THROWS_EXCEPTION(DbError, q.open());
            // Nothing after the loss runs on a fresh connection as if the transaction still held.
            QVERIFY_THROWS_EXCEPTION(DbError, q.open());
        }
    }
    // Checked after the transaction object has left its scope, whatever the ending was.
    QCOMPARE(test::rows(p.database, count), QList<QStringList>{QStringList{QString::number(rowsAfter)}});

    q.setText(QStringLiteral("INSERT INTO probe(i) VALUES (3)"));
    // The admin path sees the new row at once, showing that autocommit is back.
    q.execute();
    QCOMPARE(test::rows(p.database, count), QList<QStringList>{QStringList{QString::number(rowsAfter + 1)}});
    // A time-out or a lock conflict is no lost link: the same session carries on.
    if (ending == QLatin1String("time-out") || ending == QLatin1String("lock") ||
        ending == QLatin1String("error"))
        QCOMPARE(session(), before);
}

// Covers batched fetching across many rows, values at or beyond a bound column's width, unbounded
// text, exact numeric and time values, bits and nulls.
void TestConnections::erpValuesArriveWhole_data()
{
    QTest::addColumn<QString>("type");     // of the column read
    QTest::addColumn<QString>("stored");   // an SQL expression for its value
    QTest::addColumn<QString>("expected"); // the text read back; "%1" stands for the row's number mod 2
    QTest::addColumn<int>("rows");

    // Builds the expected text that matches each REPEAT expression.
    const auto repeat = [](const QString& piece, int n) { return piece.repeated(n); };
    // Results of bounded columns arrive in blocks of rows, unbounded ones cell by cell in pieces.
    QTest::newRow("many rows, several blocks") << "VARCHAR(20)"
                                               << "'Şişe'"
                                               << "Şişe" << 1500;
    QTest::newRow("full column of characters outside the BMP")
        << "VARCHAR(40)"
        << "REPEAT('\U0001F600', 40)" << repeat(QStringLiteral("\U0001F600"), 40) << 3;
    QTest::newRow("widest bound column, full")
        << "VARCHAR(4000)"
        << "REPEAT('ğ', 4000)" << repeat(QStringLiteral("ğ"), 4000) << 300;
    QTest::newRow("wider than bound, pieces")
        << "VARCHAR(5000)"
        << "REPEAT('ı', 4999)" << repeat(QStringLiteral("ı"), 4999) << 2;
    QTest::newRow("unbounded text, pieces")
        << "MEDIUMTEXT"
        << "REPEAT('çay ', 20000)" << repeat(QStringLiteral("çay "), 20000) << 2;
    QTest::newRow("decimal at full precision") << "DECIMAL(38,10)"
                                               << "-1234567890123456789012345678.0123456789"
                                               << "-1234567890123456789012345678.0123456789" << 2;
    QTest::newRow("double") << "DOUBLE"
                            << "-1.25e-300"
                            << "-1.25e-300" << 2;
    QTest::newRow("time stamp") << "DATETIME(3)"
                                << "'2024-02-29 23:59:59.999'"
                                << "2024-02-29 23:59:59.999" << 2;
    QTest::newRow("bit") << "BIT(1)"
                         << "1"
                         << "1" << 2;
    // With "%1" as the expected text, row 1 expects "1" and row 2 expects "0", since both the
    // stored value and the expectation use the row number mod 2.
    QTest::newRow("bits across blocks") << "BIT(1)"
                                        << "seq % 2"
                                        << "%1" << 1500;
    QTest::newRow("small integers across blocks") << "TINYINT"
                                                  << "seq % 2"
                                                  << "%1" << 1500;
    // A null QString as the expected text means the value must read as null, and asText must give
    // an empty string.
    QTest::newRow("bit null") << "BIT(1)"
                              << "NULL" << QString() << 2;
    QTest::newRow("null") << "VARCHAR(10)"
                          << "NULL" << QString() << 2;
}

// Every read of the ERP side gives each value whole and exact, however the driver hands it over.
void TestConnections::erpValuesArriveWhole()
{
    QFETCH(QString, type);
    QFETCH(QString, stored);
    QFETCH(QString, expected);
    QFETCH(int, rows);
    Probe p(true);
    // utf8mb4 is needed for the characters outside the BMP.
    test::exec(p.database, QStringLiteral("DROP TABLE IF EXISTS wide; CREATE TABLE wide(id INT PRIMARY KEY, "
                                          "v %1, n INT) DEFAULT CHARSET=utf8mb4")
                               .arg(type));
    // seq_1_to_N is a MariaDB sequence table yielding 1 to N, so id and n both equal the row
    // number.
    test::exec(p.database,
               QStringLiteral("INSERT INTO wide SELECT seq, %1, seq FROM seq_1_to_%2").arg(stored).arg(rows));

    // Freed memory full of ones, where the reader's buffers are likely to come from: a value or length
    // that the driver leaves unwritten then shows.
    for (const std::size_t bytes : {8, 64, 512, 2048, 4096}) {
        // Each vector and its blocks are freed at the end of its iteration, leaving the filled
        // memory for later allocations.
        std::vector<std::unique_ptr<unsigned char[]>> blocks;
        for (int i = 0; i < 32; ++i) {
            // unique_ptr of an array type frees with delete[], which matches new[].
            blocks.emplace_back(new unsigned char[bytes]);
            std::fill_n(blocks.back().get(), bytes, 0xff);
        }
    }
    Query q(p.erp, QStringLiteral("q"));
    // With a parameter, as the program's reads have: some drivers then fetch in another protocol.
    q.setText(QStringLiteral("SELECT id, v, n FROM wide WHERE n >= :pFrom ORDER BY id"));
    // Binding 1 keeps every row, since n starts at 1.
    q.bindInteger(QStringLiteral("pFrom"), 1);
    q.open();
    QCOMPARE(q.rowCount(), rows);
    // Reads every row in id order until eof, so a value lost in any block or piece fails at its
    // row.
    for (int row = 1; !q.eof(); q.next(), ++row) {
        QCOMPARE(q.asInteger(QStringLiteral("id")), row);
        QCOMPARE(q.isNull(QStringLiteral("v")), expected.isNull());
        // For text containing "%1", the row's number mod 2 is filled in; any other expected text
        // is compared as it stands.
        QCOMPARE(q.asText(QStringLiteral("v")),
                 expected.contains(QStringLiteral("%1")) ? expected.arg(row % 2) : expected);
        QCOMPARE(q.asInteger(QStringLiteral("n")), row);
    }
}

// Nothing listens on loopback port 1, and a comma before the port is SQL Server's host-and-port
// syntax. The error must carry FreeTDS's tag and arrive within fifteen seconds.
void TestConnections::freeTdsFailsQuickly()
{
    ErpConnection c;
    // Empty data sources and only FreeTDS leave FreeTDS as the sole choice.
    c.setConnectionString(erpOdbcConnectionString(ErpLogin{.SQLSunucu = QStringLiteral("127.0.0.1,1"),
                                                           .SQLKull = QStringLiteral("sa"),
                                                           .SQLPass = QStringLiteral("x"),
                                                           .SQLDB = QStringLiteral("QO_FIRMA"),
                                                           .QoFirma = QStringLiteral("1")},
                                                  {}, {QStringLiteral("FreeTDS")}));
    QElapsedTimer t;
    t.start();
    try {
        c.open();
        QFAIL("nothing listens there");
    } catch (const DbError& e) {
        QVERIFY2(e.message().contains(QStringLiteral("[FreeTDS]")), qPrintable(e.message()));
    }
    // A failed open leaves the connection closed.
    QVERIFY(!c.isOpen());
    QVERIFY2(t.elapsed() < 15000, "the login timeout bounds a failed connect");
}

// A rejected login throws with the server's own message first and leaves the connection closed.
void TestConnections::webRefusedConnection()
{
    WebConnection c;
    c.setLogin({.SrvName = QStringLiteral("localhost"),
                .SrvUser = QStringLiteral("web"),
                .SrvPass = QStringLiteral("wrong"),
                .SrvDB = test::webDatabase()});
    bool hook = false;
    c.setAfterConnect([&] { hook = true; });
    try {
        c.open();
        QFAIL("wrong password");
    } catch (const DbError& e) {
        QVERIFY2(e.message().startsWith(QStringLiteral("Access denied for user 'web'")),
                 qPrintable(e.message()));
    }
    QVERIFY(!c.isOpen());
    // The after-connect hook runs only on a successful connect.
    QVERIFY(!hook);
}

// Builds a main without a GUI application; the moc include is needed because the Q_OBJECT class is
// defined in this source file.
QTEST_GUILESS_MAIN(TestConnections)
#include "test_connections.moc"
