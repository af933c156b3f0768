// The commands of the other subsystems, reached the way a user reaches them: through the main
// window's menus and buttons, on the whole application.

#include "shellfixture.h"

#include "toggleswitch.h"

#include <QDir>
#include <QLabel>
#include <QToolButton>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>

using namespace pavora;
using namespace pavora::test;

class TestShellCommands : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup() { QDir::setCurrent(m_startDir); }

    void exportsWriteIntoTheCurrentFolder();
    void browserIndicatorFollowsTheSharedQuery();

private:
    QString m_startDir = QDir::currentPath();
    QTemporaryDir m_workDir;
};

void TestShellCommands::init()
{
    seedStockCards();
    resetWeb();
    exec(erpDatabase(),
         QStringLiteral(
             "INSERT INTO LG_001_ITEMS (LOGICALREF, CODE, NAME, UNITSETREF) VALUES (1, 'K1', 'Çay', 0);"
             "INSERT INTO LG_001_PRCLIST (CARDREF, PTYPE, PRICE) VALUES (1, 2, 14.25);"
             "INSERT INTO LG_001_UNITBARCODE (ITEMREF, LINENR, BARCODE) VALUES (1, 1, '869');"));
    resetWeb(webStartAccount().database);
    exec(
        webStartAccount().database,
        QStringLiteral(
            "INSERT INTO order_m (id, price, complated, created_at) VALUES (1, 10, 0, '2020-08-03 10:00:00'),"
            " (2, 20, 0, '2020-08-04 10:00:00')"));
    QVERIFY(m_workDir.isValid());
    QDir::setCurrent(m_workDir.path());
}

void TestShellCommands::exportsWriteIntoTheCurrentFolder()
{
    Shell shell(withValue(QStringLiteral("QoFirma"), QStringLiteral("001")));
    shell.w().SpeedButton2->click();
    QVERIFY(shell.tanimlarEnabled());

    shell.w().mrnleriJSONkart1->trigger();
    QCOMPARE(shell.boxes, QStringList());
    QFile json(m_workDir.filePath(QStringLiteral("URUN.JSON")));
    QVERIFY(json.open(QIODevice::ReadOnly));
    const QByteArray bytes = json.readAll();
    QVERIFY2(bytes.contains("\"price\":\"14.25\","), bytes.constData());
    QVERIFY(bytes.contains("\"title\":\"\xC3\x87"
                           "ay\","));

    // Before any cycle the web connection opens with its start values, whose database holds the orders.
    shell.w().Button1->click();
    QCOMPARE(shell.boxes, QStringList());
    QCOMPARE(shell.w().logLines().value(0), QStringLiteral("2 sipariş var."));
    QCOMPARE(shell.w().balloonText(), QStringLiteral("2 sipariş var."));
    QFile xml(m_workDir.filePath(QStringLiteral("URUN.XML")));
    QVERIFY(xml.open(QIODevice::ReadOnly));
    QCOMPARE(xml.readAll().count("<ORDER_SLIP DBOP=\"INS\" >"), 2);
    QVERIFY(shell.w().ToggleSwitch1->isChecked());
}

void TestShellCommands::browserIndicatorFollowsTheSharedQuery()
{
    Shell shell;
    TUrunler1& browser = *shell.windows->Urunler1;
    shell.w().SpeedButton2->click();
    // Hidden: the rows the connect loaded move nothing on the indicator.
    QCOMPARE(browser.StatusBar1Panel(1)->text(), QString());

    shell.w().rnler1->trigger();
    QVERIFY(browser.isVisible());
    shell.w().qUrunKart1.next();
    QCOMPARE(browser.StatusBar1Panel(1)->text(), QStringLiteral("2/2"));
    browser.hide();
    shell.w().qUrunKart1.first();
    QCOMPARE(browser.StatusBar1Panel(1)->text(), QStringLiteral("2/2"));
}

QTEST_MAIN(TestShellCommands)
#include "test_shell_commands.moc"
