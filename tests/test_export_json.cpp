/*
 * Tests the product export, which reads a firm's items from the ERP tables over ODBC and writes
 * them as a JSON array to a file and to a line buffer, and tests the number formatter the export
 * uses. Each test starts with emptied ERP tables. It seeds rows with SQL text, runs
 * exportProductJson on a fresh ErpConnection, and compares the written bytes with documents built
 * by object() and document(). The server's general log shows which statement text was sent, or
 * that nothing was sent for a rejected firm number. Failure cases check that the old file and
 * buffer survive.
 */
#include "datacomponents.h"
#include "linebuffer.h"
#include "numbertext.h"
#include "productjson.h"
#include "testsupport.h"

#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <clocale>

using namespace pavora;

namespace {

// Connection string for the test ERP data source with fixed credentials; every test hands it to a
// fresh ErpConnection before exporting.
QString erpConnectionString()
{
    return erpOdbcConnectionString(ErpLogin{.SQLSunucu = test::erpDsn(),
                                            .SQLKull = QStringLiteral("erp"),
                                            .SQLPass = QStringLiteral("erp"),
                                            .SQLDB = test::erpDatabase(),
                                            .QoFirma = QStringLiteral("001")});
}

// One item object as the web shop reads it; every value given as its bytes in the file.
struct Item
{
    // The fields hold raw file bytes, so the encoding and escaping cases can state the exact
    // output. title also fills description, and price also fills price2.
    QByteArray refno, title, price, image, qtn, grup, grup2, grup3, grup4;
};

// Renders one object exactly as the export writes it: CRLF after every line, a fixed key order,
// and empty created_at and updated_at. The result is always 15 lines: an opening brace, 13 keys,
// and a closing brace with a comma. objectsSorted relies on that block size.
QByteArray object(const Item& i)
{
    return "{\r\n"
           "\"refno\":\"" +
           i.refno +
           "\",\r\n"
           "\"title\":\"" +
           i.title +
           "\",\r\n"
           "\"description\":\"" +
           i.title +
           "\",\r\n"
           "\"price\":\"" +
           i.price +
           "\",\r\n"
           "\"image\":\"" +
           i.image +
           "\",\r\n"
           "\"qtn\":\"" +
           i.qtn +
           "\",\r\n"
           "\"created_at\":\"\",\r\n"
           "\"updated_at\":\"\",\r\n"
           "\"grup_title\":\"" +
           i.grup +
           "\",\r\n"
           "\"grup2\":\"" +
           i.grup2 +
           "\",\r\n"
           "\"grup3\":\"" +
           i.grup3 +
           "\",\r\n"
           "\"grup4\":\"" +
           i.grup4 +
           "\",\r\n"
           "\"price2\":\"" +
           i.price +
           "\"\r\n"
           "},\r\n";
}

// Wraps the objects in the array the export produces. Each object ends with a comma, and a final
// empty object follows so that the last comma still precedes a value.
QByteArray document(const QList<Item>& items)
{
    QByteArray out = "[\r\n";
    for (const Item& i : items)
        out += object(i);
    // With no items the whole file is the bracket line followed by these three lines.
    return out + "{\r\n}\r\n]\r\n";
}

// The statement asks for no order, so objects are compared regardless of the server's row order.
QByteArray objectsSorted(const QByteArray& file)
{
    // Splitting on LF leaves a CR at each line end and an empty last element. A well-formed file
    // is therefore 1 header line, 15 lines per object and 4 tail elements ("{", "}", "]", ""),
    // which is 5 + 15n in all.
    QList<QByteArray> lines = file.split('\n');
    // Any other shape is returned unchanged, so the comparison shows the raw difference instead of
    // a mangled one.
    if (lines.size() < 5 || (lines.size() - 5) % 15 != 0)
        return file;
    QList<QByteArray> objects;
    // The condition i + 4 < size stops before the 4 tail elements. With two objects (35 elements),
    // i takes the values 1 and 16.
    for (qsizetype i = 1; i + 4 < lines.size(); i += 15)
        objects << lines.mid(i, 15).join('\n');
    // Whole object texts are sorted, so two objects with the same refno but different prices still
    // get a stable order.
    std::sort(objects.begin(), objects.end());
    // The extra LF is added only when there are objects, because the joined objects end with the
    // last object's CR. With no objects, header and tail meet directly.
    return lines.first() + '\n' + objects.join('\n') + (objects.isEmpty() ? "" : "\n") +
           lines.mid(lines.size() - 4).join('\n');
}

// A complete item of firm 001 with one type-2 price, barcode line 1 and unit set 1 ("ADET").
QString item(int ref, const QString& code, const QString& name, const QString& price)
{
    return QStringLiteral("INSERT INTO LG_001_ITEMS VALUES (%1, '%2', '%3', 18, 'G1', 'G2', 'G3', 'G4', 1);"
                          "INSERT INTO LG_001_PRCLIST (CARDREF, PTYPE, PRICE) VALUES (%1, 2, %4);"
                          "INSERT INTO LG_001_UNITBARCODE (ITEMREF, LINENR, BARCODE) VALUES (%1, 1, 'B%1');")
        .arg(ref)
        .arg(code, name, price);
}

// The object expected for a row seeded by item(). The code appears as image and the unit as ADET,
// and the barcode itself is not in the output.
Item expected(const QByteArray& ref, const QByteArray& code, const QByteArray& name, const QByteArray& price)
{
    return Item{ref, name, price, code, "ADET", "G1", "G2", "G3", "G4"};
}

// Unit set 1, named ADET, is the one item() rows point at. Cases without it get an empty qtn
// through the left join.
const QString unitSet = QStringLiteral("INSERT INTO LG_001_UNITSETF VALUES (1, 'ADET');");

} // namespace

// Every slot runs against the shared test ERP database. The temporary directory lives for the
// whole run, and path() names the one output file each test writes.
class TestExportJson : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();

    void numberText_data();
    void numberText();
    void items_data();
    void items();
    void firmNamesItsTables();
    void invalidFirmStopsBeforeAnyStatement_data();
    void invalidFirmStopsBeforeAnyStatement();
    void failingStatementLeavesFileAndBuffer();
    void stockCardQueryUntouched();

private:
    QTemporaryDir m_dir;
    QString path() const { return m_dir.filePath(QStringLiteral("URUN.JSON")); }
};

void TestExportJson::initTestCase()
{
    // A decimal comma in both the C library's and Qt's number format must not reach the file.
    std::setlocale(LC_NUMERIC, "tr_TR.UTF-8");
    QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
    // path() depends on this directory existing for all later tests.
    QVERIFY(m_dir.isValid());
}

void TestExportJson::init()
{
    // Each test starts with emptied ERP tables and no output file, so a test that expects an
    // untouched file sees only what it wrote itself.
    test::resetErp();
    QFile::remove(path());
}

// The rows pin a general format: at most 15 significant digits, no trailing zeros, negative zero
// written as 0, and fixed notation from 1E-5 up to 15 integer digits. Outside that range an E
// exponent is used, with no plus sign or padding. For example, 999999999999999.9 rounds to the
// 16-digit 1000000000000000, so it switches to 1E15.
void TestExportJson::numberText_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("quarter") << 14.25 << QByteArray("14.25");
    QTest::newRow("whole") << 100.0 << QByteArray("100");
    QTest::newRow("zero") << 0.0 << QByteArray("0");
    QTest::newRow("negative zero") << -0.0 << QByteArray("0");
    QTest::newRow("negative") << -14.25 << QByteArray("-14.25");
    // In binary, 0.1 + 0.2 is 0.30000000000000004; rounded to 15 significant digits it becomes
    // 0.3.
    QTest::newRow("binary noise rounded") << 0.1 + 0.2 << QByteArray("0.3");
    QTest::newRow("15 significant digits") << 1234567.891234567 << QByteArray("1234567.89123457");
    QTest::newRow("third") << 1.0 / 3 << QByteArray("0.333333333333333");
    QTest::newRow("15 integer digits") << 123456789012345.0 << QByteArray("123456789012345");
    QTest::newRow("16 integer digits") << 1e15 << QByteArray("1E15");
    QTest::newRow("rounds up to 16 digits") << 999999999999999.9 << QByteArray("1E15");
    QTest::newRow("large with fraction") << 1.5e20 << QByteArray("1.5E20");
    QTest::newRow("smallest fixed") << 0.00001 << QByteArray("0.00001");
    // 0.0000099 lies below the 1E-5 fixed-notation threshold, so it takes the exponent form.
    QTest::newRow("below fixed") << 0.0000099 << QByteArray("9.9E-6");
    QTest::newRow("tiny negative") << -1.5e-7 << QByteArray("-1.5E-7");
    QTest::newRow("small fixed") << 0.000123 << QByteArray("0.000123");
}

void TestExportJson::numberText()
{
    QFETCH(double, value);
    QFETCH(QByteArray, text);
    // Runs under the Turkish numeric locale set in initTestCase, so a dot in the result shows that
    // the formatter ignores that locale.
    QCOMPARE(generalNumberText(value), text);
}

// Each row pairs its setup SQL with the exact expected file. The first two rows spell the bytes
// out in full, which pins the layout independently of object(). The later rows build their
// expectations with item() and expected().
void TestExportJson::items_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QByteArray>("file");

    // With no rows, the file still holds the bracket and the empty closing object.
    QTest::newRow("no item") << QString() << QByteArray("[\r\n{\r\n}\r\n]\r\n");

    QTest::newRow("one item")
        << unitSet +
               QStringLiteral("INSERT INTO LG_001_ITEMS VALUES (10, 'A1', 'Kalem', 18, 'K1', 'K2', "
                              "'K3', 'K4', 1);"
                              "INSERT INTO LG_001_PRCLIST (CARDREF, PTYPE, PRICE) VALUES (10, 2, 14.25);"
                              "INSERT INTO LG_001_UNITBARCODE (ITEMREF, LINENR, BARCODE) VALUES (10, 1, "
                              "'869');")
        << QByteArray(
               "[\r\n{\r\n\"refno\":\"10\",\r\n\"title\":\"Kalem\",\r\n\"description\":\"Kalem\",\r\n"
               "\"price\":\"14.25\",\r\n\"image\":\"A1\",\r\n\"qtn\":\"ADET\",\r\n\"created_at\":\"\",\r\n"
               "\"updated_at\":\"\",\r\n\"grup_title\":\"K1\",\r\n\"grup2\":\"K2\",\r\n"
               "\"grup3\":\"K3\",\r\n\"grup4\":\"K4\",\r\n\"price2\":\"14.25\"\r\n},\r\n{\r\n}\r\n]\r\n");

    // The join yields one row per type-2 price, so item 10 appears twice. The type-1 price of 7 is
    // dropped by the PTYPE=2 filter.
    QTest::newRow("two type-2 prices give two objects")
        << unitSet + item(10, "A1", "Kalem", "14.25") +
               "INSERT INTO LG_001_PRCLIST (CARDREF, PTYPE, PRICE) VALUES (10, 2, 100), (10, 1, 7);"
        << document({expected("10", "A1", "Kalem", "14.25"), expected("10", "A1", "Kalem", "100")});

    QTest::newRow("no type-2 price or no barcode line 1 gives none")
        << unitSet + item(10, "A1", "Kalem", "1") +
               "INSERT INTO LG_001_ITEMS VALUES (11, 'A2', 'Silgi', 18, 'G1', 'G2', 'G3', 'G4', 1);"
               "INSERT INTO LG_001_PRCLIST (CARDREF, PTYPE, PRICE) VALUES (11, 1, 5);"
               "INSERT INTO LG_001_UNITBARCODE (ITEMREF, LINENR, BARCODE) VALUES (11, 1, 'B11');"
               "INSERT INTO LG_001_ITEMS VALUES (12, 'A3', 'Defter', 18, 'G1', 'G2', 'G3', 'G4', 1);"
               "INSERT INTO LG_001_PRCLIST (CARDREF, PTYPE, PRICE) VALUES (12, 2, 5);"
               "INSERT INTO LG_001_UNITBARCODE (ITEMREF, LINENR, BARCODE) VALUES (12, 2, 'B12');"
        << document({expected("10", "A1", "Kalem", "1")});

    // The item row holds only its key and there is no unit set row. The NULL texts, the NULL unit
    // from the left join and the NULL price are each written as an empty string.
    QTest::newRow("NULL unit, price and texts give empty values")
        << QStringLiteral("INSERT INTO LG_001_ITEMS (LOGICALREF) VALUES (10);"
                          "INSERT INTO LG_001_PRCLIST (CARDREF, PTYPE, PRICE) VALUES (10, 2, NULL);"
                          "INSERT INTO LG_001_UNITBARCODE (ITEMREF, LINENR, BARCODE) VALUES (10, 1, 'B');")
        << document({Item{"10", "", "", "", "", "", "", "", ""}});

    // 1234567.891234567 has 16 significant digits and rounds to 15. The server-side sum 0.1e0 +
    // 0.2e0 gives 0.3, as in numberText.
    QTest::newRow("at most 15 significant digits")
        << unitSet + item(10, "A1", "Kalem", "1234567.891234567") + item(11, "A2", "Silgi", "0.1e0 + 0.2e0")
        << document(
               {expected("10", "A1", "Kalem", "1234567.89123457"), expected("11", "A2", "Silgi", "0.3")});

    // The stored name holds four double quotes, because a doubled quote is not an escape inside
    // single quotes. Each one becomes an apostrophe in title and description.
    QTest::newRow("quote in the name becomes an apostrophe")
        << unitSet + item(10, "A1", "2\"\" \"Kalem\"", "1")
        << document({expected("10", "A1", "2'' 'Kalem'", "1")});

    // Anything else that would end or break a JSON string is escaped; the importer decodes it back.
    QTest::newRow("quote, backslash and control characters escaped")
        << QStringLiteral("INSERT INTO LG_001_UNITSETF VALUES (1, 'K\"G\\\\');"
                          "INSERT INTO LG_001_ITEMS VALUES (10, 'A\"1\\\\', 'Kalem\\\\\\t', 18, "
                          "'a\\nb', 'c\\rd', CONCAT('e', CHAR(1), CHAR(31)), 'f\"', 1);"
                          "INSERT INTO LG_001_PRCLIST (CARDREF, PTYPE, PRICE) VALUES (10, 2, 1);"
                          "INSERT INTO LG_001_UNITBARCODE (ITEMREF, LINENR, BARCODE) VALUES (10, 1, 'B');")
        << document({Item{"10", "Kalem\\\\\\t", "1", "A\\\"1\\\\", "K\\\"G\\\\", "a\\nb", "c\\rd",
                          "e\\u0001\\u001f", "f\\\""}});

    // The code page's own marker for a missing letter is a control character, which would break the
    // JSON string; the file carries "?" instead.
    QTest::newRow("a code letter outside the Turkish code page becomes ?")
        << unitSet + item(10, "Ж1", "Kalem", "1") << document({expected("10", "?1", "Kalem", "1")});

    // The name, unit and groups are expected as UTF-8 bytes. The item code, written as image, is
    // expected in the single-byte Windows-1254 code page.
    QTest::newRow("name, unit and groups in UTF-8, code in Windows-1254")
        << QStringLiteral("INSERT INTO LG_001_UNITSETF VALUES (1, 'Şişe');"
                          "INSERT INTO LG_001_ITEMS VALUES (10, 'ş1', 'Kalem ş', 18, 'İ', 'ğ', 'ı', 'Ü', 1);"
                          "INSERT INTO LG_001_PRCLIST (CARDREF, PTYPE, PRICE) VALUES (10, 2, 1);"
                          "INSERT INTO LG_001_UNITBARCODE (ITEMREF, LINENR, BARCODE) VALUES (10, 1, 'B');")
        << document({Item{"10", "Kalem \xc5\x9f", "1",
                          "\xfe"
                          "1",
                          "\xc5\x9ei\xc5\x9f"
                          "e",
                          "\xc4\xb0", "\xc4\x9f", "\xc4\xb1", "\xc3\x9c"}});
}

// Exports firm 001 into a buffer that already holds a stale line. The final comparison shows the
// buffer's content is replaced, not appended to.
void TestExportJson::items()
{
    QFETCH(QString, setup);
    QFETCH(QByteArray, file);
    // An empty setup leaves the freshly reset tables empty.
    if (!setup.isEmpty())
        test::exec(test::erpDatabase(), setup);

    ErpConnection erp;
    erp.setConnectionString(erpConnectionString());
    LineBuffer buffer;
    buffer.appendLine(QStringLiteral("stale"));
    exportProductJson(erp, QStringLiteral("001"), buffer, path());

    const QByteArray written = test::readBytes(path());
    // Both sides are normalised because the statement has no ORDER BY, so the rows may arrive in
    // any order.
    QCOMPARE(objectsSorted(written), objectsSorted(file));
    // Each LF must be preceded by CR, so the file holds no bare line feeds.
    QCOMPARE(written.count("\r\n"), written.count('\n'));
    // The buffer keeps the document it was saved from.
    QCOMPARE(buffer.lines().join("\r\n") + "\r\n", written);
}

// Copies the four firm-001 tables as firm 1 and seeds each set with a different item. The output
// then shows which tables the firm text selects: "1" reads the LG_1_ tables, with no zero padding
// to 001.
void TestExportJson::firmNamesItsTables()
{
    const QString erpDb = test::erpDatabase();
    for (const char* table : {"ITEMS", "PRCLIST", "UNITBARCODE", "UNITSETF"})
        test::exec(erpDb, QStringLiteral("DROP TABLE IF EXISTS LG_1_%1; CREATE TABLE LG_1_%1 LIKE LG_001_%1")
                              .arg(QLatin1String(table)));
    test::exec(erpDb, unitSet + item(10, "A1", "Kalem", "1"));
    test::exec(erpDb,
               item(20, "A2", "Silgi", "2").replace(QStringLiteral("LG_001_"), QStringLiteral("LG_1_")));

    ErpConnection erp;
    erp.setConnectionString(erpConnectionString());
    LineBuffer buffer;
    const qint64 logStart = test::generalLogSize();
    exportProductJson(erp, QStringLiteral("1"), buffer, path());
    // Firm 1 has no unit set row, so qtn is empty while the groups still come from the item row.
    QCOMPARE(test::readBytes(path()), document({Item{"20", "Silgi", "2", "A2", "", "G1", "G2", "G3", "G4"}}));

    // The server logs the text without its trailing blanks.
    const QString statement = QStringLiteral(
        "SELECT I.LOGICALREF NO,I.CODE BARKOD,I.NAME URUN,I.VAT KDV,I.SPECODE2 GRUP,I.SPECODE3 GRUP2,"
        "I.SPECODE4 GRUP3,I.SPECODE5 GRUP4,U.CODE BIRIM,P.PRICE FIYAT,B.BARCODE \tFROM LG_1_ITEMS I LEFT "
        "JOIN "
        "LG_1_PRCLIST P ON I.LOGICALREF=P.CARDREF JOIN LG_1_UNITBARCODE B ON I.LOGICALREF=B.ITEMREF LEFT "
        "JOIN "
        "LG_1_UNITSETF U ON I.UNITSETREF=U.LOGICALREF \t WHERE P.PTYPE=2 AND B.LINENR=1");
    // Keeps only statements logged by the erp account since logStart that mention LOGICALREF,
    // which leaves out the session's set-up traffic.
    QStringList sent =
        test::generalLogStatements(QStringLiteral("erp"), logStart).filter(QStringLiteral("LOGICALREF"));
    sent.removeDuplicates(); // the ODBC driver logs a prepare and an execute
    // The exact text includes the tab characters around FROM and WHERE.
    QCOMPARE(sent, QStringList{statement});

    // A second export with the same connection and buffer switches to the firm-001 tables.
    exportProductJson(erp, QStringLiteral("001"), buffer, path());
    QCOMPARE(test::readBytes(path()), document({expected("10", "A1", "Kalem", "1")}));
}

// The firm texts below must all be rejected: empty, a letter, a blank at either end, a sign, SQL
// text, and a digit outside ASCII.
void TestExportJson::invalidFirmStopsBeforeAnyStatement_data()
{
    QTest::addColumn<QString>("firm");
    QTest::newRow("empty") << QString();
    QTest::newRow("letter") << QStringLiteral("1a");
    QTest::newRow("trailing blank") << QStringLiteral("001 ");
    QTest::newRow("leading blank") << QStringLiteral(" 001");
    QTest::newRow("sign") << QStringLiteral("-1");
    QTest::newRow("statement") << QStringLiteral("001_ITEMS; DROP TABLE LG_001_ITEMS; --");
    // U+0661 counts as a digit in Unicode, but it must still be rejected.
    QTest::newRow("non-ASCII digit") << QStringLiteral("\u0661");
}

// The connection is opened first, so any statement the export sent would appear in the log. The
// test then checks the Turkish error message with the firm appended, an empty log, and an
// unchanged file and buffer.
void TestExportJson::invalidFirmStopsBeforeAnyStatement()
{
    QFETCH(QString, firm);
    ErpConnection erp;
    erp.setConnectionString(erpConnectionString());
    erp.open();
    test::writeBytes(path(), "old");
    LineBuffer buffer;
    buffer.appendLine(QStringLiteral("önceki"));
    const QList<QByteArray> before = buffer.lines();
    const qint64 logStart = test::generalLogSize();

    QString error;
    try {
        exportProductJson(erp, firm, buffer, path());
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
    }
    QCOMPARE(error, QStringLiteral("Geçersiz firma numarası: ") + firm);
    QCOMPARE(test::generalLogStatements(QStringLiteral("erp"), logStart), QStringList());
    QCOMPARE(test::readBytes(path()), QByteArray("old"));
    QCOMPARE(buffer.lines(), before);
}

// Firm 7 has no tables, so the query fails on the server. The DbError message names LG_7_ITEMS,
// and the old file and the buffer keep their content.
void TestExportJson::failingStatementLeavesFileAndBuffer()
{
    ErpConnection erp;
    erp.setConnectionString(erpConnectionString());
    test::writeBytes(path(), "old");
    LineBuffer buffer;
    buffer.appendLine(QStringLiteral("önceki"));
    const QList<QByteArray> before = buffer.lines();

    QString error;
    try {
        exportProductJson(erp, QStringLiteral("7"), buffer, path());
    } catch (const DbError& e) {
        error = e.message();
    }
    QVERIFY2(error.contains(QStringLiteral("LG_7_ITEMS")), qPrintable(error));
    QCOMPARE(test::readBytes(path()), QByteArray("old"));
    QCOMPARE(buffer.lines(), before);
}

// Runs the export on the same connection that backs the open stock-card query. The checks
// afterwards show the query's text, rows, position, columns and move callback are as they were.
void TestExportJson::stockCardQueryUntouched()
{
    test::exec(test::erpDatabase(),
               unitSet + item(10, "A1", "Kalem", "1") +
                   "INSERT INTO StokKart (Kod, Aciklama) VALUES ('K1', 'bir'), ('K2', 'iki'), ('K3', 'üç')");
    DataComponents dc;
    dc.erp.setConnectionString(erpConnectionString());
    const QString text = QStringLiteral("SELECT * FROM VStokKart WHERE Kod LIKE 'K%' ORDER BY Kod");
    dc.stockCards.setText(text);
    dc.stockCards.open();
    // Selects row 2 (K2, "iki"), so any repositioning by the export would show in recNo and
    // asText.
    dc.stockCards.moveTo(2);
    int scrolls = 0;
    // The callback is set after the move, so only moves made during the export are counted.
    dc.stockCards.setAfterMove([&scrolls] { ++scrolls; });
    // Disconnected since: the export connects again with the values of the last connect.
    dc.erp.close();

    LineBuffer buffer;
    exportProductJson(dc.erp, QStringLiteral("001"), buffer, path());
    QCOMPARE(test::readBytes(path()), document({expected("10", "A1", "Kalem", "1")}));
    // The export reopened the connection that was closed above.
    QVERIFY(dc.erp.isOpen());

    QVERIFY(dc.stockCards.isOpen());
    QCOMPARE(dc.stockCards.text(), text);
    QCOMPARE(dc.stockCards.rowCount(), 3);
    QCOMPARE(dc.stockCards.recNo(), 2);
    QCOMPARE(dc.stockCards.asText(QStringLiteral("Aciklama")), QStringLiteral("iki"));
    // The column count still matches stockCardFields, so the query's result was not replaced by
    // the export's.
    QCOMPARE(dc.stockCards.result().columnCount(), int(stockCardFields().size()));
    QCOMPARE(scrolls, 0);
}

QTEST_GUILESS_MAIN(TestExportJson)
#include "test_export_json.moc"
