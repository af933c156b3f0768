/*
 * Tests the sales-order export, which reads web-shop orders and their lines through two named
 * queries and writes them as an XML file in the ISO-8859-9 code page. Each case seeds order_m and
 * order_d, runs run() with a fresh connection and queries, and compares the file byte for byte
 * with slips built from fixed templates. RecordedFeedback captures the order-count message sent to
 * the log and the balloon. Further cases check that repeated runs give identical files, that no
 * orders leaves any existing file alone, and that a failing line query keeps the old file.
 */
#include "linebuffer.h"
#include "salesorderxml.h"
#include "testsupport.h"
#include "webconnection.h"

#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>
#include <clocale>

using namespace pavora;

namespace {

// Expected texts are written with LF; the export writes CRLF, so each LF is widened here.
QByteArray crlf(QByteArray text)
{
    return text.replace("\n", "\r\n");
}

// Records only what the tests check: log lines, the last balloon text, and how often a balloon was
// requested. All other feedback calls are ignored.
struct RecordedFeedback : Feedback
{
    QStringList logs;
    QString balloon;
    int balloonRequests = 0;
    // Prepending puts the newest line first.
    void addLog(const QString& line) override { logs.prepend(line); }
    void setStatus(const QString&) override {}
    void setBalloonText(const QString& text) override { balloon = text; }
    void requestBalloon() override { ++balloonRequests; }
    void setProgressMax(int) override {}
    void setProgressPosition(int) override {}
    void setBusy(bool) override {}
    void setAutoSync(bool) override {}
};

// The shared file head; its encoding names the single-byte Turkish code page the file is written
// in.
const QByteArray declaration = "<?xml version=\"1.0\" encoding=\"ISO-8859-9\"?>\n<SALES_ORDERS>\n";
const QByteArray rootEnd = "</SALES_ORDERS>\n";

// One order's slip with `lines` transaction blocks; `price` and `date` as written in the file.
QByteArray slip(const QByteArray& price, const QByteArray& date, int lines)
{
    // The order head. %D is the order date, and %P is the price, which fills all four totals.
    // Every other value is fixed and the same for each order.
    QByteArray head = R"(  <ORDER_SLIP DBOP="INS" >
    <NUMBER></NUMBER>
    <DATE>%D</DATE>
    <TIME></TIME>
    <ARP_CODE>100093</ARP_CODE>
    <TOTAL_DISCOUNTED>%P</TOTAL_DISCOUNTED>
    <TOTAL_VAT>0</TOTAL_VAT>
    <TOTAL_GROSS>%P</TOTAL_GROSS>
    <TOTAL_NET>%P</TOTAL_NET>
    <RC_RATE>1</RC_RATE>
    <RC_NET>%P</RC_NET>
    <ORDER_STATUS>4</ORDER_STATUS>
    <CREATED_BY>1</CREATED_BY>
    <DATE_CREATED></DATE_CREATED>
    <HOUR_CREATED></HOUR_CREATED>
    <MIN_CREATED></MIN_CREATED>
    <SEC_CREATED></SEC_CREATED>
    <MODIFIED_BY></MODIFIED_BY>
    <DATE_MODIFIED></DATE_MODIFIED>
    <HOUR_MODIFIED></HOUR_MODIFIED>
    <MIN_MODIFIED></MIN_MODIFIED>
    <SEC_MODIFIED></SEC_MODIFIED>
    <CURRSEL_TOTAL>2</CURRSEL_TOTAL>
    <DATA_REFERENCE>3</DATA_REFERENCE>
    <TRANSACTIONS>
)";
    // Every line block is the same fixed text; only TOTAL is set to the order's price.
    QByteArray transaction = R"(      <TRANSACTION>
        <TYPE>0</TYPE>
        <MASTER_CODE>3574661353715</MASTER_CODE>
        <QUANTITY>2</QUANTITY>
        <PRICE>14.25</PRICE>
        <TOTAL>%P</TOTAL>
        <VAT_RATE>18</VAT_RATE>
        <VAT_AMOUNT>5.13</VAT_AMOUNT>
        <VAT_BASE>28.5</VAT_BASE>
        <UNIT_CODE>ADET</UNIT_CODE>
        <UNIT_CONV1>1</UNIT_CONV1>
        <UNIT_CONV2>1</UNIT_CONV2>
        <DUE_DATE>03.08.2020</DUE_DATE>
        <RC_XRATE>1</RC_XRATE>
        <TOTAL_NET>28.5</TOTAL_NET>
        <DATA_REFERENCE>10</DATA_REFERENCE>
        <DETAILS>
        </DETAILS>
        <CAMPAIGN_INFOS>
          <CAMPAIGN_INFO>
          </CAMPAIGN_INFO>
        </CAMPAIGN_INFOS>
        <DEFNFLDS>
        </DEFNFLDS>
        <MULTI_ADD_TAX>0</MULTI_ADD_TAX>
        <EDT_PRICE>14.25</EDT_PRICE>
        <EDT_CURR>160</EDT_CURR>
        <ORG_DUE_DATE>03.08.2020</ORG_DUE_DATE>
        <ORG_QUANTITY>2</ORG_QUANTITY>
        <ORG_PRICE>14.25</ORG_PRICE>
        <GUID></GUID>
      </TRANSACTION>
)";
    const QByteArray tail = R"(    </TRANSACTIONS>
    <ORGLOGOID></ORGLOGOID>
    <DEFNFLDSLIST>
    </DEFNFLDSLIST>
    <AFFECT_RISK>0</AFFECT_RISK>
    <GUID></GUID>
    <DEDUCTIONPART1>2</DEDUCTIONPART1>
    <DEDUCTIONPART2>1</DEDUCTIONPART2>
  </ORDER_SLIP>
)";
    // replace changes head in place. Each transaction uses a fresh copy, so the template keeps its
    // %P for the next line.
    QByteArray out = head.replace("%D", date).replace("%P", price);
    for (int i = 0; i < lines; ++i)
        out += QByteArray(transaction).replace("%P", price);
    return out + tail;
}

} // namespace

// Every slot runs against the shared web database, which init resets. path() is the one output
// file.
class TestExportXml : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();

    void document_data();
    void document();
    void repeatedRunsAreIdentical();
    void noOrdersWritesNothing();
    void failingLineQueryLeavesFile();

private:
    QTemporaryDir m_dir;
    QString path() const { return m_dir.filePath(QStringLiteral("URUN.XML")); }
    void run(LineBuffer& buffer, RecordedFeedback& feedback);
};

void TestExportXml::initTestCase()
{
    // A decimal comma in both the C library's and Qt's number format must not reach the file.
    std::setlocale(LC_NUMERIC, "tr_TR.UTF-8");
    QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
    QVERIFY(m_dir.isValid());
}

void TestExportXml::init()
{
    test::resetWeb();
    QFile::remove(path());
}

// Builds a new connection and the two queries, named FDQuery2 for orders and FDQuery3 for lines,
// so each run starts from unopened queries.
void TestExportXml::run(LineBuffer& buffer, RecordedFeedback& feedback)
{
    WebConnection web;
    web.setLogin({.SrvName = QStringLiteral("localhost"),
                  .SrvUser = QStringLiteral("web"),
                  .SrvPass = QStringLiteral("web"),
                  .SrvDB = test::webDatabase()});
    Query orders(web, QStringLiteral("FDQuery2"));
    Query lines(web, QStringLiteral("FDQuery3"));
    exportSalesOrdersXml(orders, lines, buffer, feedback, path());
}

void TestExportXml::document_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("message");

    // The DECIMAL 28.50 is written as 28.5, and the timestamp becomes the day.month.year date
    // 03.08.2020.
    QTest::newRow("order without lines")
        << QStringLiteral(
               "INSERT INTO order_m (id, price, created_at) VALUES (1, 28.50, '2020-08-03 10:11:12')")
        << crlf(declaration + slip("28.5", "03.08.2020", 0) + rootEnd) << QStringLiteral("1 sipariş var.");

    // Orders come out in ascending id, so order 4 precedes order 7. The lines of orders 8 and 9
    // have no order and are left out. Order 7's two lines give two transaction blocks.
    QTest::newRow("two orders, 0 and 2 lines; another order's lines left out")
        << QStringLiteral(
               "INSERT INTO order_m (id, price, created_at) VALUES (7, 100.00, '2021-12-31 23:59:59'),"
               " (4, 14.25, '2020-01-02 00:00:00');"
               "INSERT INTO order_d (id, order_id) VALUES (3, 7), (2, 9), (1, 7), (5, 8)")
        << crlf(declaration + slip("14.25", "02.01.2020", 0) + slip("100", "31.12.2021", 2) + rootEnd)
        << QStringLiteral("2 sipariş var.");

    // Orders inserted out of order come out as 1, 2, 3. A date without a time still gives
    // day.month.year, and only order 2 has a line.
    QTest::newRow("three orders in ascending id")
        << QStringLiteral("INSERT INTO order_m (id, price, created_at) VALUES (3, 3, '2020-08-03'),"
                          " (1, 1, '2020-08-01'), (2, 2.5, '2020-08-02');"
                          "INSERT INTO order_d (order_id) VALUES (2)")
        << crlf(declaration + slip("1", "01.08.2020", 0) + slip("2.5", "02.08.2020", 1) +
                slip("3", "03.08.2020", 0) + rootEnd)
        << QStringLiteral("3 sipariş var.");

    // A text price column goes in as it is, escaped, in the Turkish code page; no date gives no DATE.
    QTest::newRow("text content escaped, NULL date")
        << QStringLiteral("ALTER TABLE order_m MODIFY price VARCHAR(20);"
                          "INSERT INTO order_m (id, price, created_at) VALUES (1, 'ş<&>\"', NULL)")
        << crlf(declaration + slip("\xfe&lt;&amp;&gt;&quot;", "", 0) + rootEnd)
        << QStringLiteral("1 sipariş var.");
}

// Besides the whole file, the count message must reach the log once, become the balloon text, and
// come with exactly one balloon request.
void TestExportXml::document()
{
    QFETCH(QString, setup);
    QFETCH(QByteArray, file);
    QFETCH(QString, message);
    test::exec(test::webDatabase(), setup);

    LineBuffer buffer;
    buffer.appendLine(QStringLiteral("stale"));
    RecordedFeedback feedback;
    run(buffer, feedback);

    QCOMPARE(test::readBytes(path()), file);
    QCOMPARE(feedback.logs, QStringList{message});
    QCOMPARE(feedback.balloon, message);
    QCOMPARE(feedback.balloonRequests, 1);
}

// Both runs share the same buffer and feedback. Reading back the complated flags shows the export
// does not change them.
void TestExportXml::repeatedRunsAreIdentical()
{
    test::exec(test::webDatabase(),
               QStringLiteral("INSERT INTO order_m (id, price, complated) VALUES (1, 10, 0), (2, 20, 1);"
                              "INSERT INTO order_d (order_id) VALUES (1), (2), (2)"));
    LineBuffer buffer;
    RecordedFeedback feedback;
    run(buffer, feedback);
    const QByteArray first = test::readBytes(path());
    QVERIFY(first.startsWith("<?xml"));
    // Removing the file first shows that the second run writes it anew.
    QFile::remove(path());
    run(buffer, feedback);
    QCOMPARE(test::readBytes(path()), first);
    QCOMPARE(test::rows(test::webDatabase(), QStringLiteral("SELECT id, complated FROM order_m ORDER BY id")),
             (QList<QStringList>{{"1", "0"}, {"2", "1"}}));
}

// With no orders, no new file is created and an existing one is not touched, and the feedback
// stays silent. The buffer starts with a leftover line, which must not be saved.
void TestExportXml::noOrdersWritesNothing()
{
    LineBuffer buffer;
    buffer.appendLine(QStringLiteral("[")); // a JSON export's leftovers
    RecordedFeedback feedback;
    run(buffer, feedback);
    QVERIFY(!QFile::exists(path()));

    test::writeBytes(path(), "old");
    run(buffer, feedback);
    QCOMPARE(test::readBytes(path()), QByteArray("old"));
    QCOMPARE(feedback.logs, QStringList());
    QCOMPARE(feedback.balloonRequests, 0);
    QCOMPARE(feedback.balloon, QString());
}

// Dropping order_d makes the lines query fail after the orders were read. The export throws
// DbError, and the old file stays as it was.
void TestExportXml::failingLineQueryLeavesFile()
{
    test::exec(test::webDatabase(),
               QStringLiteral("INSERT INTO order_m (id, price) VALUES (1, 10), (2, 20); DROP TABLE order_d"));
    test::writeBytes(path(), "old");
    LineBuffer buffer;
    RecordedFeedback feedback;
    QVERIFY_THROWS_EXCEPTION(DbError, run(buffer, feedback));
    QCOMPARE(test::readBytes(path()), QByteArray("old"));
    // The count was reported before the failure and stays.
    QCOMPARE(feedback.logs, QStringList{QStringLiteral("2 sipariş var.")});
}

QTEST_GUILESS_MAIN(TestExportXml)
#include "test_export_xml.moc"
