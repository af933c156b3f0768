// The connect toggle, the auto-connect timer, the automatic switch and the web connection's
// after-connect step, against the private database server.
#include "activityindicator.h"
#include "settings.h"
#include "shellfixture.h"
#include "toggleswitch.h"

#include <QAction>
#include <QElapsedTimer>
#include <QMenu>
#include <QTimer>
#include <QToolButton>

using namespace pavora;
using namespace pavora::test;

namespace {

const QString kIslemli = QStringLiteral("SELECT * FROM VStokKart WHERE Islemli=1 ");

QStringList codes(Query& q)
{
    QStringList out;
    for (q.first(); !q.eof(); q.next())
        out << q.asText(QStringLiteral("Kod"));
    return out;
}

} // namespace

class TestShellConnect : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init() { seedStockCards(); }

    void connect_data();
    void connect();
    void connectRefused();
    void stockCardQueryFails();
    void disconnectAndConnectAgain();
    void timer2Tick_data();
    void timer2Tick();
    void timer2RetriesAndHoldsBack();
    void timer2MinimiseOutlivesWindowManagerReports();
    void timer2ConnectsByItself();
    void switchHandler();
    void webConnectionStartValues_data();
    void webConnectionStartValues();
};

void TestShellConnect::connect_data()
{
    QTest::addColumn<QString>("entry");
    QTest::newRow("button") << "SpeedButton2";
    QTest::newRow("main menu") << "Balan1";
    QTest::newRow("tray menu") << "Balan2";
}

void TestShellConnect::connect()
{
    QFETCH(QString, entry);
    Shell s;
    TMenuler1& w = s.w();
    const qint64 log = generalLogSize();

    if (auto* button = w.findChild<QToolButton*>(entry))
        button->click();
    else
        w.findChild<QAction*>(entry)->trigger();

    QCOMPARE(s.boxes, QStringList());
    QCOMPARE(w.SpeedButton2->text(), QStringLiteral("Bağlandı"));
    QCOMPARE(w.logLines(), (QStringList{"SQL Server Ok.", "MSSQL Ok.", "LOG"}));
    QCOMPARE(w.statusText(), QStringLiteral("SQL Bağlandı"));
    QCOMPARE(w.balloonText(), QStringLiteral("SQL Bağlandı"));
    QCOMPARE(w.balloonRequests(), 1);
    QVERIFY(w.balloonsShown().isEmpty()); // the window is on screen
    QVERIFY(s.tanimlarEnabled());
    QVERIFY(w.anmlar1->menuAction()->isEnabled());
    QVERIFY(!w.SpeedButton1->isVisible());
    QVERIFY(w.ToggleSwitch1->isVisible());
    QVERIFY(!w.ToggleSwitch1->isChecked());
    QVERIFY(w.ADOConnection1.isOpen());

    QCOMPARE(w.erpLogin().SQLSunucu, erpDsn());
    QCOMPARE(w.erpLogin().SQLDB, erpDatabase());
    QCOMPARE(w.erpLogin().QoFirma, QStringLiteral("1"));
    QCOMPARE(w.qUrunKart1.text(), kIslemli);
    QVERIFY(w.qUrunKart1.isOpen());
    QCOMPARE(w.qUrunKart1.rowCount(), 2);
    QCOMPARE(w.qUrunKart1.recNo(), 1);
    QCOMPARE(codes(w.qUrunKart1), (QStringList{"A1", "A3"}));
    QVERIFY(generalLogStatements(QStringLiteral("erp"), log).contains(kIslemli.trimmed()));
}

void TestShellConnect::connectRefused()
{
    Shell s(withValue(QStringLiteral("SQLPass"), QStringLiteral("wrong")));
    TMenuler1& w = s.w();
    w.SpeedButton2->click();

    QCOMPARE(s.boxes.size(), 1);
    QVERIFY2(s.boxes.first().contains(QStringLiteral("Access denied for user 'erp'")),
             qPrintable(s.boxes.first()));
    QVERIFY(w.ToggleSwitch1->isVisible());
    QCOMPARE(w.SpeedButton2->text(), QStringLiteral("Bağlan"));
    QCOMPARE(w.logLines(), QStringList{QStringLiteral("LOG")});
    QCOMPARE(w.statusText(), QString());
    QCOMPARE(w.balloonText(), QString());
    QCOMPARE(w.balloonRequests(), 0);
    QVERIFY(!s.tanimlarEnabled());
    QVERIFY(!w.ADOConnection1.isOpen());
    QCOMPARE(w.erpLogin().SQLPass, QStringLiteral("wrong")); // copied before the attempt, and kept

    // The next click tries again, with the fields as they are now, saved or not.
    w.settings()->setValue(Setting::SQLPass, QStringLiteral("erp"));
    w.SpeedButton2->click();
    QCOMPARE(s.boxes.size(), 1);
    QCOMPARE(w.SpeedButton2->text(), QStringLiteral("Bağlandı"));
}

void TestShellConnect::stockCardQueryFails()
{
    exec(erpDatabase(), QStringLiteral("DROP VIEW VStokKart"));
    Shell s;
    TMenuler1& w = s.w();
    w.SpeedButton2->click();

    QCOMPARE(s.boxes.size(), 1);
    QVERIFY2(s.boxes.first().contains(QStringLiteral("VStokKart")), qPrintable(s.boxes.first()));
    QVERIFY(w.ADOConnection1.isOpen());
    QCOMPARE(w.SpeedButton2->text(), QStringLiteral("Bağlandı"));
    QCOMPARE(w.logLines(), (QStringList{"MSSQL Ok.", "LOG"}));
    QVERIFY(s.tanimlarEnabled());
    QCOMPARE(w.statusText(), QString());
    QCOMPARE(w.balloonText(), QString());

    // The next click disconnects.
    w.SpeedButton2->click();
    QCOMPARE(w.SpeedButton2->text(), QStringLiteral("Bağlan"));
    QVERIFY(!w.ADOConnection1.isOpen());
}

void TestShellConnect::disconnectAndConnectAgain()
{
    Shell s;
    TMenuler1& w = s.w();
    w.Baglan_();
    w.ToggleSwitch1->setChecked(true);
    QVERIFY(w.Timer1->isActive());

    w.SpeedButton2->click();
    QCOMPARE(s.boxes, QStringList());
    QCOMPARE(w.SpeedButton2->text(), QStringLiteral("Bağlan"));
    QVERIFY(!w.ADOConnection1.isOpen());
    QVERIFY(!w.ToggleSwitch1->isVisible());
    QVERIFY(w.ToggleSwitch1->isChecked()); // keeps its state while hidden
    QVERIFY(w.Timer1->isActive());         // and the cycle goes on ticking
    QCOMPARE(w.statusText(), QStringLiteral("Bağlı değil"));
    QCOMPARE(w.balloonText(), QStringLiteral("Bağlı değil"));
    QCOMPARE(w.balloonRequests(), 2);
    QCOMPARE(w.logLines(), (QStringList{"SQL Server Ok.", "MSSQL Ok.", "LOG"})); // no line of its own
    QVERIFY(s.tanimlarEnabled());

    // Connect again: the fields are copied anew and the stock-card statement comes back.
    w.settings()->setValue(Setting::QoFirma, QStringLiteral("7"));
    w.qUrunKart1.setText(QStringLiteral("SELECT * FROM VStokKart WHERE Kod='A2'"));
    w.qUrunKart1.open();
    w.SpeedButton2->click();
    QCOMPARE(s.boxes, QStringList());
    QCOMPARE(w.erpLogin().QoFirma, QStringLiteral("7"));
    QCOMPARE(w.qUrunKart1.text(), kIslemli);
    QCOMPARE(codes(w.qUrunKart1), (QStringList{"A1", "A3"}));
    QVERIFY(w.ToggleSwitch1->isVisible());
    QCOMPARE(w.logLines().size(), 5);
}

void TestShellConnect::timer2Tick_data()
{
    QTest::addColumn<bool>("connectedByHand");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("completed"); // Timer2 off and the window minimised

    QTest::newRow("connects") << false << "erp"
                              << "Bağlandı" << true;
    QTest::newRow("refused") << false << "wrong"
                             << "Bağlan" << false;
    // Connected by hand within the first five seconds: the tick's click disconnects.
    QTest::newRow("connected by hand") << true << "erp"
                                       << "Bağlan" << true;
}

void TestShellConnect::timer2Tick()
{
    QFETCH(bool, connectedByHand);
    QFETCH(QString, password);
    QFETCH(QString, caption);
    QFETCH(bool, completed);
    Shell s(withValue(QStringLiteral("SQLPass"), password), /*keepTimer2=*/true);
    TMenuler1& w = s.w();
    if (connectedByHand)
        w.Baglan_();

    w.Timer2Timer();
    QCOMPARE(w.SpeedButton2->text(), caption);
    QCOMPARE(s.boxes.size(), completed ? 0 : 1);
    QCOMPARE(w.Timer2->isActive(), !completed);
    QCOMPARE(w.isMinimized(), completed);
    // A plain minimise: still shown on the task bar, no tray icon, no balloon.
    QVERIFY(w.isVisible());
    QVERIFY(!w.TrayIcon1->isVisible());
    QVERIFY(w.balloonsShown().isEmpty());
}

void TestShellConnect::timer2MinimiseOutlivesWindowManagerReports()
{
    Shell s(testIni(), /*keepTimer2=*/true);
    TMenuler1& w = s.w();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.Timer2Timer();
    QVERIFY(w.isMinimized());

    // A window manager iconifying the window reports its steps as if they were the user's minimise.
    w.windowHandle()->setWindowStates(Qt::WindowNoState);
    QTRY_VERIFY_WITH_TIMEOUT(!w.isMinimized(), 2000);
    w.windowHandle()->showMinimized();
    QTRY_VERIFY_WITH_TIMEOUT(w.isMinimized(), 2000);
    QTest::qWait(0);
    QVERIFY(w.isVisible());
    QVERIFY(!w.TrayIcon1->isVisible());

    // Once the user has brought the window back to the front, a minimise is the user's again. (An
    // iconified window has lost the focus to another one.)
    QWidget other;
    other.show();
    other.activateWindow();
    QTRY_VERIFY_WITH_TIMEOUT(other.isActiveWindow(), 2000);
    w.windowHandle()->setWindowStates(Qt::WindowNoState);
    QTRY_VERIFY_WITH_TIMEOUT(!w.isMinimized(), 2000);
    w.activateWindow();
    QTRY_VERIFY_WITH_TIMEOUT(w.isActiveWindow(), 2000);
    w.windowHandle()->showMinimized();
    QTRY_VERIFY_WITH_TIMEOUT(!w.isVisible(), 2000);
    QVERIFY(w.TrayIcon1->isVisible());
}

void TestShellConnect::timer2RetriesAndHoldsBack()
{
    Shell s(withValue(QStringLiteral("SQLPass"), QStringLiteral("wrong")), /*keepTimer2=*/true);
    TMenuler1& w = s.w();
    // Ticks that fall due while the box of a failed attempt is open; each would raise a box of its own.
    int nestedTicks = 0;
    s.onBox = [&] {
        if (nestedTicks > 0)
            return;
        for (int i = 0; i < 3; ++i) {
            ++nestedTicks;
            w.Timer2Timer(w.Timer2);
        }
    };
    w.Timer2Timer(w.Timer2);
    QCOMPARE(nestedTicks, 3);
    QCOMPARE(s.boxes.size(), 1);
    QVERIFY(w.Timer2->isActive());
    QVERIFY(!w.isMinimized());

    // Once the box is closed, the next tick tries again.
    s.onBox = nullptr;
    w.Timer2Timer(w.Timer2);
    QCOMPARE(s.boxes.size(), 2);

    // The password is corrected in the settings window: the next tick connects and ends the retries.
    w.settings()->setValue(Setting::SQLPass, QStringLiteral("erp"));
    w.Timer2Timer(w.Timer2);
    QCOMPARE(s.boxes.size(), 2);
    QCOMPARE(w.SpeedButton2->text(), QStringLiteral("Bağlandı"));
    QVERIFY(!w.Timer2->isActive());
    QVERIFY(w.isMinimized());
}

void TestShellConnect::timer2ConnectsByItself()
{
    QElapsedTimer clock;
    clock.start();
    Shell s(testIni(), /*keepTimer2=*/true);
    TMenuler1& w = s.w();
    QCOMPARE(w.SpeedButton2->text(), QStringLiteral("Bağlan"));
    QTRY_VERIFY_WITH_TIMEOUT(w.isMinimized(), 20000);
    QVERIFY(clock.elapsed() >= 4900);
    QCOMPARE(w.SpeedButton2->text(), QStringLiteral("Bağlandı"));
    QVERIFY(!w.Timer2->isActive());
    QVERIFY(w.isVisible());
    QCOMPARE(s.boxes, QStringList());
}

void TestShellConnect::switchHandler()
{
    Shell s;
    TMenuler1& w = s.w();

    // On while the ERP connection is closed: the indicator turns, the cycle does not.
    w.ToggleSwitch1->setChecked(true);
    QVERIFY(w.ActivityIndicator2->isAnimating());
    QVERIFY(!w.Timer1->isActive());
    // Connecting later, or setting the state it already has, does not start it either.
    w.Baglan_();
    w.ToggleSwitch1->setChecked(true);
    QVERIFY(!w.Timer1->isActive());

    w.ToggleSwitch1->setChecked(false);
    QVERIFY(!w.ActivityIndicator2->isAnimating());
    QVERIFY(!w.Timer1->isActive());
    w.ToggleSwitch1->setChecked(true);
    QVERIFY(w.Timer1->isActive());
    QVERIFY(w.ActivityIndicator2->isAnimating());
    w.ToggleSwitch1->setChecked(false);
    QVERIFY(!w.Timer1->isActive());
    QCOMPARE(s.boxes, QStringList());
}

void TestShellConnect::webConnectionStartValues_data()
{
    QTest::addColumn<bool>("erpOpen");
    QTest::newRow("ERP connected") << true;
    QTest::newRow("ERP not connected") << false;
}

void TestShellConnect::webConnectionStartValues()
{
    QFETCH(bool, erpOpen);
    Shell s;
    TMenuler1& w = s.w();
    if (erpOpen)
        w.Baglan_();
    QVERIFY(!w.ToggleSwitch1->isChecked());

    // A statement before any cycle opens the connection with the start values, not the web settings.
    QCOMPARE(w.webLogin().SrvUser, QStringLiteral("web"));
    w.FDQuery1.setText(QStringLiteral("SELECT DATABASE() AS db, CURRENT_USER() AS account"));
    w.FDQuery1.open();
    QVERIFY(w.FDConnection1.isOpen());
    QCOMPARE(w.FDQuery1.asText(QStringLiteral("db")), QStringLiteral("e4_yzigcyh"));
    QCOMPARE(w.FDQuery1.asText(QStringLiteral("account")), QStringLiteral("e4_yzigcyh@localhost"));

    // The opening turned the switch on, which starts the cycle only with the ERP connection open.
    QVERIFY(w.ToggleSwitch1->isChecked());
    QVERIFY(w.ActivityIndicator2->isAnimating());
    QCOMPARE(w.Timer1->isActive(), erpOpen);

    // A later opening with the switch already on changes nothing.
    w.FDConnection1.close();
    if (!erpOpen)
        w.Baglan_();
    w.FDQuery1.open();
    QCOMPARE(w.Timer1->isActive(), erpOpen);
    QCOMPARE(s.boxes, QStringList());
}

QTEST_MAIN(TestShellConnect)
#include "test_shell_connect.moc"
