// The main window without the databases: its start-up state, the feedback channels, the tray, the
// commands that show windows or end the program, and the error box's texts.
#include "activityindicator.h"
#include "errorbox.h"
#include "errortext.h"
#include "linebuffer.h"
#include "settings.h"
#include "shellfixture.h"
#include "toggleswitch.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFontInfo>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

using namespace pavora;
using namespace pavora::test;

namespace {

// Flattens a menu's actions into their captions so a whole menu can be compared in one QCOMPARE. A
// separator has no text, so it becomes "-", which keeps separator positions checkable: {Göster,
// separator, Bağlan} gives {"Göster", "-", "Bağlan"}.
QStringList captions(const QList<QAction*>& actions)
{
    QStringList out;
    for (QAction* a : actions)
        out << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return out;
}

// What the title bar offers: minimise and close, never maximise.
void verifyNoMaximise(QWidget& w)
{
    // Reads the flags from the native window handle rather than the widget, so the check covers
    // what the window system was given. windowHandle() is null until the widget has a native
    // window, so callers use this only after waiting for the window to be exposed.
    const Qt::WindowFlags flags = w.windowHandle()->flags();
    // CustomizeWindowHint has to be set for the button hints below to replace the platform's
    // default title-bar buttons.
    QVERIFY(flags.testFlag(Qt::CustomizeWindowHint));
    QVERIFY(flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
    QVERIFY(flags.testFlag(Qt::MSWindowsFixedSizeDialogHint)); // Windows: a fixed frame, no "Size"
    QVERIFY(!w.isMaximized());
}

// A distinct exception type used as the inner error of a std::throw_with_nested chain in
// errorText, so the guard is tested on an inner exception whose text differs from the outer
// runtime_error's.
struct Nested : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

} // namespace

// QtTest runs each private slot as a test case, and each _data slot feeds rows to the slot of the
// same name, which then runs once per row. Cases that need the window build their own Shell, so no
// window state carries from one case to the next.
class TestShell : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void startUpState();
    void controls_data();
    void controls();
    void menus();
    void trayTanimlarFollowsMain();
    void logAndProgress();
    void balloon_data();
    void balloon();
    void hideToTrayAndRestore_data();
    void hideToTrayAndRestore();
    void taskBarRestoreKeepsState();
    void settingsFileWithoutSectionIsLogged();
    void toggleSwitch();
    void showCommandsAndAbout();
    void exitEndsTheEventLoop_data();
    void exitEndsTheEventLoop();
    void theme();
    void standardButtonsInTurkish();
    void errorText_data();
    void errorText();
    void applicationTitle_data();
    void applicationTitle();
};

void TestShell::startUpState()
{
    // The four web settings are seeded into the settings file. keepTimer2 is why Timer2 is checked
    // as active below while Timer1 is not.
    Shell s({{QStringLiteral("SrvName"), QStringLiteral("web.example")},
             {QStringLiteral("SrvUser"), QStringLiteral("u")},
             {QStringLiteral("SrvPass"), QStringLiteral("p")},
             {QStringLiteral("SrvDB"), QStringLiteral("d")}},
            /*keepTimer2=*/true);
    TMenuler1& w = s.w();

    QCOMPARE(w.windowTitle(), QStringLiteral("Pavora v.1.5"));
    // The client area is 434x191 and sits directly under the menu bar. Equal minimum and maximum
    // sizes make the window fixed-size.
    QCOMPARE(w.ClientArea->size(), QSize(434, 191));
    QCOMPARE(w.ClientArea->y(), w.MainMenu1->height());
    QCOMPARE(w.minimumSize(), w.maximumSize());
    QCOMPARE(w.font().pointSize(), 8);
    // Tahoma is compared only where the font database resolves it to itself; elsewhere the family
    // falls back, and only the point size is checked.
    if (QFontInfo(QFont(QStringLiteral("Tahoma"))).family() == u"Tahoma")
        QCOMPARE(w.font().family(), QStringLiteral("Tahoma"));
    QVERIFY(!w.isMinimized());

    // The other windows exist from start-up and stay hidden.
    QCOMPARE(s.windows->Urunler1->objectName(), QStringLiteral("Urunler1"));
    QVERIFY(s.windows->Form2 && s.windows->Ayarlar1);
    QVERIFY(!s.windows->Urunler1->isVisible() && !s.windows->Form2->isVisible() &&
            !s.windows->Ayarlar1->isVisible());

    // The show handler ran: menu locked, settings loaded into the fields and WebLogin, defaults for the rest.
    QVERIFY(!s.tanimlarEnabled());
    // SrvName comes from the seeded file. SQLKull was not seeded, so it holds the default "sa".
    QCOMPARE(w.settings()->value(Setting::SrvName), QStringLiteral("web.example"));
    QCOMPARE(w.settings()->value(Setting::SQLKull), QStringLiteral("sa"));
    QCOMPARE(w.webLogin().SrvName, QStringLiteral("web.example"));
    QCOMPARE(w.webLogin().SrvDB, QStringLiteral("d"));
    // The show handler fills WebLogin from the settings but leaves the ERP login empty.
    QVERIFY(w.erpLogin().SQLSunucu.isEmpty());

    // The list starts with a single "LOG" line; logAndProgress shows that this is the oldest entry
    // and the first to drop off past the cap.
    QCOMPARE(w.logLines(), QStringList{QStringLiteral("LOG")});
    QVERIFY(w.ListBox1->selectionMode() == QAbstractItemView::ExtendedSelection);
    QCOMPARE(w.statusText(), QString());
    QCOMPARE(w.Label1->text(), QStringLiteral("-"));
    QCOMPARE(w.ProgressBar1->minimum(), 0);
    QCOMPARE(w.ProgressBar1->maximum(), 100);
    QCOMPARE(w.ProgressBar1->value(), 0);
    QCOMPARE(w.SpeedButton2->text(), QStringLiteral("Bağlan"));
    QCOMPARE(w.SpeedButton1->text(), QStringLiteral("Başlat"));
    QCOMPARE(w.SpeedButton2->iconSize(), QSize(32, 32));
    QCOMPARE(w.SpeedButton2->focusPolicy(), Qt::NoFocus);
    QCOMPARE(w.Button1->text(), QStringLiteral("XML OLUŞTUR"));
    QCOMPARE(w.Memo1->objectName(), QStringLiteral("Memo1"));
    // Memo1 starts empty.
    QVERIFY(w.Memo1->lines().isEmpty());

    QVERIFY(!w.ToggleSwitch1->isChecked());
    QCOMPARE(w.ToggleSwitch1->font().pointSize(), 10);
    QVERIFY(w.ToggleSwitch1->font().bold());
    QCOMPARE(w.ToggleSwitch1->cursor().shape(), Qt::PointingHandCursor);
    QVERIFY(!w.ActivityIndicator1->isAnimating());
    QVERIFY(!w.ActivityIndicator2->isAnimating());
    QCOMPARE(w.ActivityIndicator2->frameDelay(), 500);
    QCOMPARE(w.ActivityIndicator1->cursor().shape(), Qt::WaitCursor);

    QCOMPARE(w.Timer1->interval(), 5000);
    QVERIFY(!w.Timer1->isActive());
    QCOMPARE(w.Timer2->interval(), 5000);
    // Timer2 runs from start-up only because the fixture was told to keep it.
    QVERIFY(w.Timer2->isActive());

    // The tray icon stays hidden while the main window is on screen; it appears only after the
    // window hides to the tray (see hideToTrayAndRestore).
    QVERIFY(!w.TrayIcon1->isVisible());
    QVERIFY(w.TrayIcon1->toolTip().contains(QStringLiteral("Pavora")));
    QVERIFY(w.TrayIcon1->toolTip().contains(QStringLiteral("Dentra")));
    // The tray's context menu is PopupMenu1, whose entries menus() lists.
    QCOMPARE(w.TrayIcon1->contextMenu(), w.PopupMenu1);
    QVERIFY(!w.TrayIcon1->icon().isNull());

    // Neither database connection is open at start-up. The FDConnection1 login holds built-in
    // values, checked field by field.
    QVERIFY(!w.FDConnection1.isOpen());
    QVERIFY(!w.ADOConnection1.isOpen());
    QCOMPARE(w.FDConnection1.login().SrvName, QStringLiteral("localhost"));
    QCOMPARE(w.FDConnection1.login().SrvDB, QStringLiteral("e4_yzigcyh"));
    QCOMPARE(w.FDConnection1.login().SrvUser, QStringLiteral("e4_yzigcyh"));
    QCOMPARE(w.FDConnection1.login().SrvPass, QStringLiteral("4t#wpRhLXX"));
    // Compares the number of fields qUrunKart1 declares, so the count must change with every field
    // added to or removed from that declaration.
    QCOMPARE(w.qUrunKart1.declaredFields().size(), 47);
}

void TestShell::controls_data()
{
    // Each row gives a child's objectName, its geometry in ClientArea coordinates and whether it
    // is visible at start-up; only ToggleSwitch1 and SpeedButton1 start hidden.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("place");
    QTest::addColumn<bool>("shown");

    QTest::newRow("ToggleSwitch1") << "ToggleSwitch1" << QRect(18, 8, 75, 20) << false;
    QTest::newRow("Button1") << "Button1" << QRect(152, 8, 108, 25) << true;
    QTest::newRow("ListBox1") << "ListBox1" << QRect(266, 8, 147, 127) << true;
    QTest::newRow("ActivityIndicator1") << "ActivityIndicator1" << QRect(289, 8, 48, 48) << true;
    QTest::newRow("ActivityIndicator2") << "ActivityIndicator2" << QRect(18, 48, 24, 24) << true;
    QTest::newRow("SpeedButton2") << "SpeedButton2" << QRect(18, 78, 113, 60) << true;
    QTest::newRow("SpeedButton1") << "SpeedButton1" << QRect(137, 78, 113, 60) << false;
    QTest::newRow("ProgressBar1") << "ProgressBar1" << QRect(8, 144, 398, 17) << true;
    // The status bar spans the full width at y = 167, and 167 + 24 = 191, the client area's
    // height.
    QTest::newRow("StatusBar1") << "StatusBar1" << QRect(0, 167, 434, 24) << true;
}

void TestShell::controls()
{
    QFETCH(QString, name);
    QFETCH(QRect, place);
    QFETCH(bool, shown);
    Shell s;
    // findChild searches recursively, so the parent check next confirms that each control is a
    // direct child of ClientArea and not nested deeper.
    auto* control = s.w().findChild<QWidget*>(name);
    QVERIFY(control);
    QCOMPARE(control->parentWidget(), s.w().ClientArea);
    // The geometry is relative to ClientArea, its parent.
    QCOMPARE(control->geometry(), place);
    QCOMPARE(control->isVisible(), shown);
}

void TestShell::menus()
{
    Shell s;
    TMenuler1& w = s.w();
    // Five top-level entries. The second is the Tanimlar1 submenu, identified by its menuAction.
    QCOMPARE(captions(w.MainMenu1->actions()),
             (QStringList{"Bağlan", "Tanımlar", "Ayarlar", "Hakkında", "Çıkış"}));
    QCOMPARE(w.MainMenu1->actions().at(1), w.Tanimlar1->menuAction());
    // Only "Tanımlar" is a submenu.
    for (QAction* a : w.MainMenu1->actions())
        QCOMPARE(a->menu() != nullptr, a == w.Tanimlar1->menuAction());
    QCOMPARE(captions(w.Tanimlar1->actions()),
             (QStringList{"Ürünler", "-", "Tümü Ürünleri Gönder", "Tüm Ürünleri Sil", "Tüm Grupları Gönder",
                          "-", "Tüm ürünleri JSON çıkart"}));
    QCOMPARE(captions(w.PopupMenu1->actions()),
             (QStringList{"Göster", "-", "Bağlan", "Başlat", "-", "Tanımlar", "Hakkında", "Çıkış"}));
    // The pointer lists are equal, so the tray's anmlar1 holds the very same QAction objects as
    // Tanimlar1, not copies.
    QCOMPARE(w.anmlar1->actions(), w.Tanimlar1->actions());

    // The objectNames are checked because actions are looked up by these names, as
    // exitEndsTheEventLoop does with findChild.
    const QList<QPair<QString, QAction*>> named = {{"Balan1", w.Balan1},
                                                   {"rnler1", w.rnler1},
                                                   {"mrnleriGnder1", w.mrnleriGnder1},
                                                   {"RUNCATEUrunlist1", w.RUNCATEUrunlist1},
                                                   {"mGruplarGnder1", w.mGruplarGnder1},
                                                   {"mrnleriJSONkart1", w.mrnleriJSONkart1},
                                                   {"AyarlarMenu1", w.AyarlarMenu1},
                                                   {"Hakknda1", w.Hakknda1},
                                                   {"k1", w.k1},
                                                   {"Gster1", w.Gster1},
                                                   {"Balan2", w.Balan2},
                                                   {"Balat2", w.Balat2},
                                                   {"Hakknda2", w.Hakknda2},
                                                   {"k2", w.k2}};
    for (const auto& [name, action] : named)
        QCOMPARE(action->objectName(), name);
    QCOMPARE(w.Tanimlar1->objectName(), QStringLiteral("Tanimlar1"));
    QCOMPARE(w.anmlar1->objectName(), QStringLiteral("anmlar1"));
}

void TestShell::trayTanimlarFollowsMain()
{
    Shell s;
    TMenuler1& w = s.w();
    // Before a connect, the tray's copy of the submenu is disabled like the main one.
    QVERIFY(!w.anmlar1->menuAction()->isEnabled());
    // Calling the after-connect handler directly unlocks the menu without a real database.
    w.ADOConnection1AfterConnect();
    QVERIFY(s.tanimlarEnabled());
    QVERIFY(w.anmlar1->menuAction()->isEnabled());
    // Whichever way the main menu is switched, the tray entry follows.
    w.Tanimlar1->setEnabled(false);
    QVERIFY(!w.anmlar1->menuAction()->isEnabled());
    w.Tanimlar1->menuAction()->setEnabled(true);
    QVERIFY(w.anmlar1->menuAction()->isEnabled());
    // FormShow locks the menu again, as at start-up, and the tray entry is locked with it.
    w.FormShow();
    QVERIFY(!w.anmlar1->menuAction()->isEnabled());
}

void TestShell::logAndProgress()
{
    Shell s;
    TMenuler1& w = s.w();
    // addLog puts each new line at the top. Duplicates are kept, so both "iki" lines appear above
    // "bir".
    w.addLog(QStringLiteral("bir"));
    w.addLog(QStringLiteral("iki"));
    w.addLog(QStringLiteral("iki"));
    QCOMPARE(w.logLines(), (QStringList{"iki", "iki", "bir", "LOG"}));
    // The newest lines stay; past the cap the oldest, "LOG" first, drop off the bottom.
    const int more = TMenuler1::kLogLinesKept - 3; // one past the cap: "LOG" goes
    for (int i = 1; i <= more; ++i)
        w.addLog(QString::number(i));
    QStringList kept = w.logLines();
    QCOMPARE(kept.size(), TMenuler1::kLogLinesKept);
    // Newest first: the last number added is at the top, and "bir" is now the bottom line.
    QCOMPARE(kept.first(), QString::number(more));
    QCOMPARE(kept.last(), QStringLiteral("bir"));
    // One more line pushes "bir" out, which leaves the second "iki" at the bottom.
    w.addLog(QStringLiteral("son"));
    kept = w.logLines();
    QCOMPARE(kept.size(), TMenuler1::kLogLinesKept);
    QCOMPARE(kept.first(), QStringLiteral("son"));
    QCOMPARE(kept.last(), QStringLiteral("iki"));
    w.setStatus(QStringLiteral("a"));
    w.setStatus(QStringLiteral("b"));
    QCOMPARE(w.statusText(), QStringLiteral("b"));
    // Repeated setStatus calls reuse one label in the status bar instead of adding a label per
    // message.
    QCOMPARE(w.StatusBar1->findChildren<QLabel*>().size(), 1);

    // The position is the 1-based record number; nothing resets the bar after a run.
    w.setProgressMax(3);
    for (int i = 1; i <= 3; ++i)
        w.setProgressPosition(i);
    QCOMPARE(w.ProgressBar1->maximum(), 3);
    QCOMPARE(w.ProgressBar1->value(), 3);
    // The maximum shrinks from 3 to 2 while the value stays at the new maximum; the next
    // setProgressPosition(1) then moves it down to 1.
    w.setProgressMax(2);
    QCOMPARE(w.ProgressBar1->value(), 2); // a shorter run starts from a full bar
    w.setProgressPosition(1);
    QCOMPARE(w.ProgressBar1->value(), 1);

    w.setBusy(true);
    QVERIFY(w.ActivityIndicator1->isAnimating());
    const int frame = w.ActivityIndicator1->frame();
    // The frame index must change within 2 s. This shows the indicator is driven by a running
    // timer and not merely flagged as animating.
    QTRY_VERIFY_WITH_TIMEOUT(w.ActivityIndicator1->frame() != frame, 2000);
    w.setBusy(false);
    QVERIFY(!w.ActivityIndicator1->isAnimating());
    // setAutoSync drives the second indicator, which is separate from the first one that setBusy
    // drives.
    w.setAutoSync(true);
    QVERIFY(w.ActivityIndicator2->isAnimating());
    w.setAutoSync(false);
    QVERIFY(!w.ActivityIndicator2->isAnimating());
}

void TestShell::balloon_data()
{
    QTest::addColumn<QStringList>("texts"); // set and requested while the window is on screen
    QTest::addColumn<QStringList>("shownOnHide");

    // With no text set, hiding shows no balloon. With two texts set, only the later one is shown
    // on hide.
    QTest::newRow("no text yet") << QStringList() << QStringList();
    QTest::newRow("latest text") << QStringList{"SQL Bağlandı", "Bağlı değil"} << QStringList{"Bağlı değil"};
}

void TestShell::balloon()
{
    QFETCH(QStringList, texts);
    QFETCH(QStringList, shownOnHide);
    Shell s;
    TMenuler1& w = s.w();
    for (const QString& t : texts)
        w.notify(t);
    QCOMPARE(w.balloonRequests(), texts.size());
    QVERIFY(w.balloonsShown().isEmpty());

    // Hiding to the tray shows the remembered latest text once.
    w.ApplicationEvents1Minimize();
    QCOMPARE(w.balloonsShown(), shownOnHide);
    // While the icon is in the tray, every request shows at once.
    w.notify(QStringLiteral("3 Ürün Güncellendi!"));
    QCOMPARE(w.balloonsShown().last(), QStringLiteral("3 Ürün Güncellendi!"));
    // After Gster1Click the window is back and the icon is hidden, so "x" is not shown and the
    // last shown entry stays the earlier one.
    w.Gster1Click();
    w.notify(QStringLiteral("x"));
    QCOMPARE(w.balloonsShown().last(), QStringLiteral("3 Ürün Güncellendi!"));

    // Months in the tray, a balloon every busy tick: the record of shown balloons stays small.
    w.ApplicationEvents1Minimize();
    // Every one of the 1000 notifications in the tray is shown, but only the newest kBalloonsKept
    // are recorded, ending with "1000".
    for (int i = 1; i <= 1000; ++i)
        w.notify(QString::number(i));
    QCOMPARE(w.balloonsShown().size(), TMenuler1::kBalloonsKept);
    QCOMPARE(w.balloonsShown().last(), QStringLiteral("1000"));
}

void TestShell::hideToTrayAndRestore_data()
{
    // how picks the route into the tray and doubleClick picks the route back out.
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("doubleClick");
    QTest::newRow("close, Göster") << "close" << false;
    QTest::newRow("close, double-click") << "close" << true;
    QTest::newRow("user minimise, Göster") << "minimise" << false;
}

void TestShell::hideToTrayAndRestore()
{
    QFETCH(QString, how);
    QFETCH(bool, doubleClick);
    Shell s;
    TMenuler1& w = s.w();
    // Waiting for exposure gives the window a native handle, which verifyNoMaximise reads.
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.ADOConnection1AfterConnect();
    // The balloon text is set before hiding, so the hide has a text to show.
    w.setBalloonText(QStringLiteral("SQL Bağlandı"));
    verifyNoMaximise(w);
    const QSize size = w.size();

    if (how == u"close") {
        QVERIFY(!w.close()); // the close button and Alt+F4 never end the program
    } else {
        // A minimise from the window system, as the title bar's button gives it.
        w.windowHandle()->showMinimized();
    }
    // After a window-system minimise the hide can come later, so the test polls for up to 2 s.
    QTRY_VERIFY_WITH_TIMEOUT(!w.isVisible(), 2000);
    // In the tray, the window is both hidden and in the minimised state.
    QVERIFY(w.isMinimized());
    QCOMPARE(ErrorBox::owner(), nullptr); // in the tray: a box of its own
    QVERIFY(w.TrayIcon1->isVisible());
    QCOMPARE(w.balloonsShown(), QStringList{QStringLiteral("SQL Bağlandı")});

    // Unsaved edits and a changed file: the restore reloads the file into the fields and WebLogin.
    w.settings()->setValue(Setting::SQLDB, QStringLiteral("typed"));
    writeIni(s.iniPath, withValue(QStringLiteral("SrvName"), QStringLiteral("new.host")));

    // Emitting activated with DoubleClick is the icon's double-click route; the other route
    // triggers the Gster1 action.
    if (doubleClick)
        Q_EMIT w.TrayIcon1->activated(QSystemTrayIcon::DoubleClick);
    else
        w.Gster1->trigger();
    QVERIFY(w.isVisible());
    QVERIFY(!w.isMinimized());
    QVERIFY(!w.TrayIcon1->isVisible());
    verifyNoMaximise(w);
    // The restored window keeps its fixed size.
    QCOMPARE(w.size(), size);
    QCOMPARE(ErrorBox::owner(), &w); // shown: an error box belongs to it
    // The restore runs the show handler: the menu is locked again and SpeedButton1 is hidden, as
    // at start-up.
    QVERIFY(!s.tanimlarEnabled());
    QVERIFY(!w.SpeedButton1->isVisible());
    // The typed SQLDB value is replaced by what the file holds, the ERP database name, and
    // WebLogin takes the file's new host.
    QCOMPARE(w.settings()->value(Setting::SQLDB), erpDatabase());
    QCOMPARE(w.webLogin().SrvName, QStringLiteral("new.host"));
    // No error box was raised along the way.
    QVERIFY(s.boxes.isEmpty());
}

void TestShell::settingsFileWithoutSectionIsLogged()
{
    Shell s;
    TMenuler1& w = s.w();
    // Its header lost: the keys below it are not read, and the show says so.
    test::writeBytes(s.iniPath, "SQLKull=mine\r\n");
    // A hide to the tray and a restore run the show handler, which reads the file again.
    w.ApplicationEvents1Minimize();
    w.Gster1Click();
    // The newest log line, at row 0, names the problem and gives the file path in the platform's
    // separators.
    QCOMPARE(w.ListBox1->item(0)->text(),
             QStringLiteral("Ayar dosyasında [Ayarlar] bölümü yok, varsayılan ayarlar kullanılıyor: ") +
                 QDir::toNativeSeparators(s.iniPath));
    // The key outside any section is ignored, so SQLKull keeps its default.
    QCOMPARE(w.settings()->value(Setting::SQLKull), QStringLiteral("sa"));
    // This is reported only in the log, never in an error box.
    QVERIFY(s.boxes.isEmpty());
}

void TestShell::taskBarRestoreKeepsState()
{
    Shell s;
    TMenuler1& w = s.w();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.ADOConnection1AfterConnect();
    w.settings()->setValue(Setting::SQLDB, QStringLiteral("typed"));

    // The automatic minimise is a plain one: no tray, no balloon.
    w.setBalloonText(QStringLiteral("SQL Bağlandı"));
    // Setting the minimised state on the widget itself does not hide the window to the tray,
    // unlike the window-system minimise in hideToTrayAndRestore.
    w.setWindowState(w.windowState() | Qt::WindowMinimized);
    // qWait(0) lets queued state-change events run before the checks.
    QTest::qWait(0);
    QVERIFY(w.isVisible());
    QVERIFY(!w.TrayIcon1->isVisible());
    QVERIFY(w.balloonsShown().isEmpty());

    // Back from the task bar: the show handler does not run.
    w.windowHandle()->setWindowStates(Qt::WindowNoState);
    QTRY_VERIFY_WITH_TIMEOUT(!w.isMinimized(), 2000);
    QTest::qWait(0);
    QVERIFY(w.isVisible());
    // The menu stays unlocked and the unsaved SQLDB value stays, which shows that the show handler
    // did not run.
    QVERIFY(s.tanimlarEnabled());
    QCOMPARE(w.settings()->value(Setting::SQLDB), QStringLiteral("typed"));
}

void TestShell::toggleSwitch()
{
    Shell s;
    TMenuler1& w = s.w();
    // ToggleSwitch1 starts hidden, so it is shown here for the mouse clicks and grabs.
    w.ToggleSwitch1->show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    int changes = 0;
    // Counts toggled signals to prove that setChecked with the current state emits nothing.
    QObject::connect(w.ToggleSwitch1, &QAbstractButton::toggled, [&] { ++changes; });

    QTest::mouseClick(w.ToggleSwitch1, Qt::LeftButton);
    QVERIFY(w.ToggleSwitch1->isChecked());
    QVERIFY(w.ActivityIndicator2->isAnimating()); // the click ran ToggleSwitch1Click
    w.ToggleSwitch1->setChecked(true);            // the same state: nothing happens
    QCOMPARE(changes, 1);
    QTest::mouseClick(w.ToggleSwitch1, Qt::LeftButton);
    QVERIFY(!w.ToggleSwitch1->isChecked());
    QVERIFY(!w.ActivityIndicator2->isAnimating());
    QCOMPARE(changes, 2);

    // Both states paint a red thumb ToggleSwitch::kThumbWidth (20) pixels wide, at the track's two ends.
    for (const bool on : {false, true}) {
        w.ToggleSwitch1->setChecked(on);
        // grab renders the switch; the image is in device pixels, so widths are scaled by the
        // ratio.
        const QImage picture = w.ToggleSwitch1->grab().toImage();
        QVERIFY(!picture.isNull());
        const qreal ratio = picture.devicePixelRatio();
        // Scans the middle row, which crosses the thumb, and collects the red pixels.
        const int y = int(picture.height() / 2);
        QList<int> red;
        for (int x = 0; x < picture.width(); ++x) {
            if (picture.pixelColor(x, y) == QColor(Qt::red))
                red.append(x);
        }
        QVERIFY(!red.isEmpty());
        // The red count equals the thumb width in device pixels: 20 at ratio 1, 40 at ratio 2.
        QCOMPARE(red.size(), qRound(ToggleSwitch::kThumbWidth * ratio));
        // The span from the first to the last red pixel equals the count, so the red is one
        // unbroken block.
        QCOMPARE(red.last() - red.first() + 1, red.size());
        // When on, the block starts past a quarter of the width; when off, it starts within 5
        // logical pixels of the left edge.
        QVERIFY(on ? red.first() > picture.width() / 4 : red.first() < 5 * ratio);
    }
}

void TestShell::showCommandsAndAbout()
{
    Shell s;
    TMenuler1& w = s.w();
    // The menu is unlocked first, as after a connect.
    w.ADOConnection1AfterConnect();
    w.rnler1->trigger();
    QVERIFY(s.windows->Urunler1->isVisible());
    w.AyarlarMenu1->trigger();
    QVERIFY(s.windows->Ayarlar1->isVisible());
    w.rnler1Click(); // already shown: still one window, shown
    QVERIFY(s.windows->Urunler1->isVisible());

    QStringList shown;
    // setAboutHandler replaces the about box with a recorder of its text, so both about entries
    // can be checked without a modal dialog.
    w.setAboutHandler([&](const QString&, const QString& text) { shown << text; });
    w.Hakknda1->trigger();
    w.Hakknda2->trigger();
    QCOMPARE(shown.size(), 2);
    const QStringList lines = shown.first().split(u'\n');
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines.first(), QStringLiteral("Dentra"));
    QVERIFY(s.boxes.isEmpty());
}

void TestShell::exitEndsTheEventLoop_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("open");
    // Each exit entry is crossed with four window situations, giving 8 rows.
    for (const char* entry : {"k1", "k2"}) {
        for (const char* open : {"main window", "settings window", "browser window", "nothing"})
            QTest::addRow("%s, %s open", entry, open) << entry << open;
    }
}

void TestShell::exitEndsTheEventLoop()
{
    QFETCH(QString, entry);
    QFETCH(QString, open);
    // As in the program: hidden in the tray, it has no window and must go on running.
    QApplication::setQuitOnLastWindowClosed(false);
    // The scope guard restores the default even when a failed check returns early.
    const auto restore = qScopeGuard([] { QApplication::setQuitOnLastWindowClosed(true); });
    Shell s;
    TMenuler1& w = s.w();
    if (open == QLatin1String("settings window")) {
        w.AyarlarMenu1->trigger();
        QVERIFY(s.windows->Ayarlar1->isVisible());
    } else if (open == QLatin1String("browser window")) {
        w.rnler1->trigger();
        QVERIFY(s.windows->Urunler1->isVisible());
    }
    // Every row except "main window" hides to the tray first, so the exit is chosen while the main
    // window is hidden.
    if (open != QLatin1String("main window"))
        w.ApplicationEvents1Minimize();
    auto* action = w.findChild<QAction*>(entry);
    QVERIFY(action);
    bool chosen = false;
    // The entry is triggered from inside the event loop, so exec below has to return because of
    // it.
    QTimer::singleShot(0, &w, [&] {
        chosen = true;
        action->trigger();
    });
    // A fallback so a failing test cannot hang.
    QTimer::singleShot(10000, qApp, [] { QCoreApplication::exit(1); });
    // exec returns 0 only when the entry ended the loop; the fallback would make it return 1.
    QCOMPARE(QApplication::exec(), 0);
    QVERIFY(chosen);
    // Exiting raises no error box.
    QCOMPARE(s.boxes, QStringList{});
}

void TestShell::theme()
{
    // The style sheet is saved here and put back at the end, so later tests run with it.
    const QString before = qApp->styleSheet();
    // An unknown theme is refused and leaves the style sheet untouched.
    QVERIFY(!applyTheme(QStringLiteral("No Such Theme")));
    QCOMPARE(qApp->styleSheet(), before);
    QVERIFY(applyTheme(kThemeName));
    // The applied theme styles the menu bar.
    QVERIFY(qApp->styleSheet().contains(QStringLiteral("QMenuBar")));
    {
        // The theme changes no place or size.
        Shell s;
        QCOMPARE(s.w().ClientArea->size(), QSize(434, 191));
        QCOMPARE(s.w().SpeedButton2->geometry(), QRect(18, 78, 113, 60));
    }
    qApp->setStyleSheet(before);
}

void TestShell::errorText_data()
{
    // The rows show the rule: a full stop is added after a letter, a digit or a slash, and left
    // off after ".", "-", ",", a blank, "!", ")" and on the empty text.
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");

    QTest::newRow("plain") << "Table 'x.T' doesn't exist"
                           << "Table 'x.T' doesn't exist.";
    QTest::newRow("full stop") << "Bitti."
                               << "Bitti.";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("hyphen") << "a -"
                            << "a -";
    QTest::newRow("comma") << "a,"
                           << "a,";
    QTest::newRow("blank") << "a "
                           << "a ";
    QTest::newRow("exclamation") << "Hata!"
                                 << "Hata!";
    QTest::newRow("closing parenthesis") << "(using password: YES)"
                                         << "(using password: YES)";
    QTest::newRow("slash") << "a/"
                           << "a/.";
    QTest::newRow("digit") << "2003"
                           << "2003.";
    // The dotless ı, a letter outside ASCII, counts as a letter, so the full stop is added.
    QTest::newRow("Turkish letter") << "Bağlantı yok ı"
                                    << "Bağlantı yok ı.";
}

void TestShell::errorText()
{
    QFETCH(QString, message);
    QFETCH(QString, shown);
    QCOMPARE(errorBoxText(message), shown);

    // What the guard shows for an error, also one wrapped in another.
    QStringList boxes;
    // setHandler returns the handler it replaces, which is put back after the guarded calls.
    const auto previous = ErrorBox::setHandler([&](const QString&, const QString& text) { boxes << text; });
    // guarded returns false when its callable throws, and shows the message through the handler.
    QVERIFY(!guarded([&] { throw std::runtime_error(message.toStdString()); }));
    // The outer exception's text is "outer", yet the expected list holds the inner text a second
    // time, so the box shows the nested message.
    QVERIFY(!guarded([&] {
        try {
            throw Nested(message.toStdString());
        } catch (...) {
            std::throw_with_nested(std::runtime_error("outer"));
        }
    }));
    QVERIFY(!guarded([] { throw 42; })); // not an error: an empty text
    // A callable that does not throw returns true and adds no box, which leaves three boxes in
    // all.
    QVERIFY(guarded([] {}));
    ErrorBox::setHandler(previous);
    QCOMPARE(boxes, (QStringList{shown, shown, QString()}));
}

void TestShell::applicationTitle_data()
{
    // The rows show that the title is the file name cut at its first dot; an all-capital name
    // becomes capitalised, including Turkish letters, while a lower-case name is kept as is.
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("title");
    QTest::newRow("ours") << "/opt/pavora/Pavora"
                          << "Pavora";
    QTest::newRow("upper case with extension") << "C:/Program/PAVORA.EXE"
                                               << "Pavora";
    QTest::newRow("two dots, lower case") << "/x/pavora.test.bin"
                                          << "pavora";
    QTest::newRow("Turkish") << "/x/ŞUBE.exe"
                             << "Şube";
}

void TestShell::applicationTitle()
{
    QFETCH(QString, path);
    QFETCH(QString, title);
    QCOMPARE(pavora::applicationTitle(path), title);
}

void TestShell::standardButtonsInTurkish()
{
    // The guard reinstalls the C locale's translations on exit, so other tests see the English
    // button texts.
    const auto english = qScopeGuard([] { installQtTranslations(QLocale::c()); });
    QVERIFY(installQtTranslations(QLocale(QLocale::Turkish, QLocale::Turkey)));
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Pavora"), QStringLiteral("x"),
                    QMessageBox::Ok | QMessageBox::Yes | QMessageBox::No);
    // The accelerator ampersands are removed before the captions are compared.
    const auto text = [&](QMessageBox::StandardButton b) { return box.button(b)->text().remove(u'&'); };
    QCOMPARE(text(QMessageBox::Ok), QStringLiteral("Tamam"));
    QCOMPARE(text(QMessageBox::Yes), QStringLiteral("Evet"));
    QCOMPARE(text(QMessageBox::No), QStringLiteral("Hayır"));
    // A language Qt has no catalogue for: its English texts.
    QVERIFY(!installQtTranslations(QLocale::c()));
    QMessageBox plain(QMessageBox::Critical, QStringLiteral("Pavora"), QStringLiteral("x"), QMessageBox::Ok);
    QCOMPARE(plain.button(QMessageBox::Ok)->text().remove(u'&'), QStringLiteral("OK"));
}

QTEST_MAIN(TestShell)
#include "test_shell.moc"
