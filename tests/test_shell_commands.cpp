// The commands of the other subsystems, reached the way a user reaches them: through the main
// window's menus and buttons, on the whole application.

#include "shellfixture.h"

#include "pumpclock.h"
#include "toggleswitch.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QToolButton>

using namespace pavora;
using namespace pavora::test;

// Each case starts from freshly seeded ERP and web databases and runs inside a temporary folder,
// since the exports write into the current folder.
class TestShellCommands : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    // cleanup returns to the folder the process started in, so the temporary folder does not stay
    // current after a case.
    void cleanup() { QDir::setCurrent(m_startDir); }

    void exportsWriteIntoTheCurrentFolder();
    void browserIndicatorFollowsTheSharedQuery();
    void sendAllFromTheMenu();
    void commandsRefusedDuringARun();
    void webOutageShowsOneBoxAtATimeAndHeals();
    void timer1SendsAQueuedCardByItself();
    void cancelledSettingsStayInEffect();
    void exitDuringAPush_data();
    void exitDuringAPush();

private:
    // Captured when the test object is built, before init changes the current folder.
    QString m_startDir = QDir::currentPath();
    // One folder is shared by all cases, so a file written by one case can still be there in the
    // next.
    QTemporaryDir m_workDir;
};

void TestShellCommands::init()
{
    // Order matters: the stock cards and web tables are reset first, then one ERP item with its
    // price and barcode is added, then two open orders go into the web start account's database.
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
    // Switching into the temporary folder comes last, after all the database setup.
    QVERIFY(m_workDir.isValid());
    QDir::setCurrent(m_workDir.path());
}

void TestShellCommands::exportsWriteIntoTheCurrentFolder()
{
    // With QoFirma set to 001, the export's JSON carries the LG_001_ item seeded in init, with its
    // price 14.25.
    Shell shell(withValue(QStringLiteral("QoFirma"), QStringLiteral("001")));
    // The connect button unlocks the menu.
    shell.w().SpeedButton2->click();
    QVERIFY(shell.tanimlarEnabled());

    shell.w().mrnleriJSONkart1->trigger();
    QCOMPARE(shell.boxes, QStringList());
    QFile json(m_workDir.filePath(QStringLiteral("URUN.JSON")));
    QVERIFY(json.open(QIODevice::ReadOnly));
    const QByteArray bytes = json.readAll();
    // QVERIFY2 prints the file's contents on failure; the price is written as a quoted string.
    QVERIFY2(bytes.contains("\"price\":\"14.25\","), bytes.constData());
    // The title is checked as UTF-8 bytes. The literal is split because a hex escape would
    // otherwise swallow the letters after it, since "a" is a hex digit.
    QVERIFY(bytes.contains("\"title\":\"\xC3\x87"
                           "ay\","));

    // Before any cycle the web connection opens with its start values, whose database holds the orders.
    shell.w().Button1->click();
    QCOMPARE(shell.boxes, QStringList());
    // The newest log line and the balloon both count the two orders seeded in init, and the XML
    // holds one ORDER_SLIP per order.
    QCOMPARE(shell.w().logLines().value(0), QStringLiteral("2 sipariş var."));
    QCOMPARE(shell.w().balloonText(), QStringLiteral("2 sipariş var."));
    QFile xml(m_workDir.filePath(QStringLiteral("URUN.XML")));
    QVERIFY(xml.open(QIODevice::ReadOnly));
    QCOMPARE(xml.readAll().count("<ORDER_SLIP DBOP=\"INS\" >"), 2);
    // The XML command leaves the switch on.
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
    // Moving the shared query while the browser is visible updates the panel to position/count.
    shell.w().qUrunKart1.next();
    QCOMPARE(browser.StatusBar1Panel(1)->text(), QStringLiteral("2/2"));
    browser.hide();
    // Once the browser is hidden, moving back to the first row leaves the panel at "2/2".
    shell.w().qUrunKart1.first();
    QCOMPARE(browser.StatusBar1Panel(1)->text(), QStringLiteral("2/2"));
}

namespace {
// Reads one column of the web StokKarti row with the given Kod. The Kod goes through quote, while
// the column name is inserted as it stands.
QString webCell(const QString& db, const QString& kod, const QString& column)
{
    return scalar(db, QStringLiteral("SELECT %1 FROM StokKarti WHERE Kod=%2").arg(column, quote(kod)));
}
} // namespace

void TestShellCommands::sendAllFromTheMenu()
{
    Shell shell;
    shell.w().SpeedButton2->click();
    shell.w().mrnleriGnder1->trigger();
    QCOMPARE(shell.boxes, QStringList());
    // No cycle has run yet: the web connection opened with its start values, and turned the switch on.
    const QString db = webStartAccount().database;
    // After the send, the web table holds A1 and A3, listed in Kod order.
    QCOMPARE(scalar(db, QStringLiteral("SELECT GROUP_CONCAT(Kod ORDER BY Kod) FROM StokKarti")),
             QStringLiteral("A1,A3"));
    QCOMPARE(shell.w().logLines().mid(0, 2),
             (QStringList{QStringLiteral("Ürün Gönderimi Bitti."), QStringLiteral("Ürünler Gönderiliyor.")}));
    QCOMPARE(shell.w().balloonText(), QStringLiteral("2 Ürün Güncellendi!"));
    QCOMPARE(shell.w().SpeedButton1->text(), QStringLiteral("Başlat"));
    QVERIFY(shell.w().ToggleSwitch1->isChecked());
    // Turning the switch on also started Timer1.
    QVERIFY(shell.w().Timer1->isActive());
}

void TestShellCommands::commandsRefusedDuringARun()
{
    Shell shell;
    shell.w().SpeedButton2->click();
    shell.w().rnler1->trigger();
    TUrunler1& browser = *shell.windows->Urunler1;
    browser.Edit1->setText(QStringLiteral("A"));
    // The first iteration of a run after the deadline pumps; the user's clicks arrive there.
    pumpclock::setDeadline(0);
    // Two clicks arrive during the run, the browser's SpeedButton3 and the connect button, and
    // each is refused with its own box.
    QTimer::singleShot(0, &shell.w(), [&] {
        browser.SpeedButton3->click();
        shell.w().SpeedButton2->click();
    });
    shell.w().mrnleriGnder1->trigger();
    QCOMPARE(shell.boxes.size(), 2);
    QVERIFY2(shell.boxes[0].startsWith(QStringLiteral("Ürün gönderimi sürerken")),
             qPrintable(shell.boxes[0]));
    // The connect button keeps its connected caption and the send still finishes with 2 rows. The
    // shared query text is unchanged, so the browser's filter "A" was not applied.
    QCOMPARE(shell.w().SpeedButton2->text(), QStringLiteral("Bağlandı"));
    QCOMPARE(scalar(webStartAccount().database, QStringLiteral("SELECT COUNT(*) FROM StokKarti")),
             QStringLiteral("2"));
    QCOMPARE(shell.w().qUrunKart1.text(), QStringLiteral("SELECT * FROM VStokKart WHERE Islemli=1 "));
}

void TestShellCommands::webOutageShowsOneBoxAtATimeAndHeals()
{
    Shell shell;
    shell.w().SpeedButton2->click();
    exec(erpDatabase(), QStringLiteral("INSERT INTO SENK (ALAN_ID) VALUES ('A1'), ('A2')"));
    {
        AccountOutage outage(QStringLiteral("web"));
        // While the box of a failed tick is open, the timer goes on ticking underneath it.
        shell.onBox = [&] {
            shell.onBox = nullptr;
            shell.w().Timer1Timer();
            shell.w().Timer1Timer();
        };
        shell.w().Timer1Timer();
        // The first tick and the two inside its box give only one box: ticks underneath an open
        // box add none.
        QCOMPARE(shell.boxes.size(), 1);
        QVERIFY2(shell.boxes[0].contains(QStringLiteral("locked")), qPrintable(shell.boxes[0]));
        // With the box closed, the next failing tick shows a second one.
        shell.w().Timer1Timer();
        QCOMPARE(shell.boxes.size(), 2);
        // The SENK queue keeps both entries while the web account is locked.
        QCOMPARE(scalar(erpDatabase(), QStringLiteral("SELECT COUNT(*) FROM SENK")), QStringLiteral("2"));
    }
    // Once the outage ends, a single tick sends the queue, empties SENK and writes A2's Aciklama.
    shell.w().Timer1Timer();
    QCOMPARE(shell.boxes.size(), 2);
    QCOMPARE(scalar(erpDatabase(), QStringLiteral("SELECT COUNT(*) FROM SENK")), QStringLiteral("0"));
    QCOMPARE(webCell(webDatabase(), QStringLiteral("A2"), QStringLiteral("Aciklama")),
             QStringLiteral("Şeker"));
    QCOMPARE(shell.w().statusText(), QStringLiteral("B2B Güncelleme OK!"));
}

void TestShellCommands::timer1SendsAQueuedCardByItself()
{
    Shell shell;
    shell.w().SpeedButton2->click();
    // Turning the switch on starts Timer1; no tick is called by hand in this case.
    shell.w().ToggleSwitch1->setChecked(true);
    QVERIFY(shell.w().Timer1->isActive());
    exec(erpDatabase(),
         QStringLiteral(
             "UPDATE StokKart SET Fiyat2=42.5 WHERE Kod='A2'; INSERT INTO SENK (ALAN_ID) VALUES ('A2')"));
    // Polls for up to 15 s until the timer's own tick has carried the new price to the web table.
    QTRY_COMPARE_WITH_TIMEOUT(webCell(webDatabase(), QStringLiteral("A2"), QStringLiteral("Fiyat")),
                              QStringLiteral("42.5"), 15000);
    // Label1 reaching "0" shows that the queue was emptied.
    QTRY_COMPARE_WITH_TIMEOUT(shell.w().Label1->text(), QStringLiteral("0"), 15000);
    QCOMPARE(shell.boxes, QStringList());
}

void TestShellCommands::cancelledSettingsStayInEffect()
{
    // The settings file holds SQLKull=nobody.
    Shell shell(withValue(QStringLiteral("SQLKull"), QStringLiteral("nobody")));
    TAyarlar1& settings = *shell.windows->Ayarlar1;
    shell.w().AyarlarMenu1->trigger();
    QVERIFY(settings.isVisible());
    // Edit6 is changed, then ToolButton3Click closes the window. The connect below succeeds with
    // no box while the file still reads nobody, so the value in effect is not the file's.
    settings.Edit6->setText(QStringLiteral("erp"));
    settings.ToolButton3Click();
    QVERIFY(!settings.isVisible());

    shell.w().SpeedButton2->click();
    QCOMPARE(shell.boxes, QStringList());
    QCOMPARE(shell.w().SpeedButton2->text(), QStringLiteral("Bağlandı"));
    QFile ini(shell.iniPath);
    QVERIFY(ini.open(QIODevice::ReadOnly));
    QVERIFY(ini.readAll().contains("SQLKull=nobody"));
}

void TestShellCommands::exitDuringAPush_data()
{
    QTest::addColumn<QString>("entry");
    QTest::newRow("main menu") << "k1";
    QTest::newRow("tray menu") << "k2";
}

// "Çıkış" chosen while "Tümü Ürünleri Gönder" sends the second of seven cards: the run ends as a stop
// request ends it (the last card is still sent whole), then the program's event loop ends.
void TestShellCommands::exitDuringAPush()
{
    QFETCH(QString, entry);
    exec(erpDatabase(),
         QStringLiteral("INSERT INTO StokKart (Kod, Aciklama, Islemli) VALUES ('B1', 'x', b'1'), "
                        "('B2', 'x', b'1'), ('B3', 'x', b'1'), ('B4', 'x', b'1'), ('B5', 'x', b'1')"));
    QApplication::setQuitOnLastWindowClosed(false);
    // Every iteration pumps, so the user's choice is handled before the third card.
    quint32 tick = 1000;
    pumpclock::setTickSource([&] { return tick += 1000; });
    pumpclock::setDeadline(0);
    // The guard restores the quit setting and the real tick source even if a check fails.
    const auto restore = qScopeGuard([] {
        QApplication::setQuitOnLastWindowClosed(true);
        pumpclock::setTickSource({});
    });
    Shell shell;
    TMenuler1& w = shell.w();
    w.SpeedButton2->click();
    auto* action = w.findChild<QAction*>(entry);
    QVERIFY(action);
    // When the bar reaches position 2, the exit entry is queued, so it runs at the next pump,
    // before the third card.
    connect(w.ProgressBar1, &QProgressBar::valueChanged, action, [action](int position) {
        if (position == 2)
            QTimer::singleShot(0, action, &QAction::trigger);
    });
    // The send starts from inside the event loop, so exec is already running when the exit
    // arrives.
    QTimer::singleShot(0, &w, [&] { w.mrnleriGnder1->trigger(); });
    // A fallback so a failing test cannot hang.
    QTimer::singleShot(10000, qApp, [] { QCoreApplication::exit(1); });

    QCOMPARE(QApplication::exec(), 0);
    QCOMPARE(shell.boxes, QStringList());
    // After the stop, the web table holds A1, A3 and B5, the run is over, and the start button
    // shows its idle caption.
    QCOMPARE(scalar(webStartAccount().database,
                    QStringLiteral("SELECT GROUP_CONCAT(Kod ORDER BY Kod) FROM StokKarti")),
             QStringLiteral("A1,A3,B5"));
    QCOMPARE(w.SpeedButton1->text(), QStringLiteral("Başlat"));
    QVERIFY(!w.sync().runInProgress());
}

QTEST_MAIN(TestShellCommands)
#include "test_shell_commands.moc"
