// The main window's widgets, menus and tray icon, and their bindings to the handlers: built once by the
// constructor. The handlers themselves are in menuler1.cpp.
#include "menuler1.h"

#include "activityindicator.h"
#include "pictures.h"
#include "toggleswitch.h"
#include "windowfont.h"

#include <QAction>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QStyleOptionProgressBar>
#include <QSystemTrayIcon>
#include <QToolButton>

namespace pavora {

namespace {

// A bar whose empty range (maximum 0, after a run over no records) reads as an empty bar rather
// than the busy animation Qt draws for it.
class ProgressBar : public QProgressBar
{
public:
    using QProgressBar::QProgressBar;

protected:
    // Runs after the base class has filled the option. A range such as 0..0 becomes 0..1 with
    // progress at 0, so the style draws an empty bar. Only the drawing changes: the bar's own
    // minimum, maximum and value stay as they were set.
    void initStyleOption(QStyleOptionProgressBar* option) const override
    {
        QProgressBar::initStyleOption(option);
        if (option->minimum == option->maximum) {
            option->maximum = option->minimum + 1;
            option->progress = option->minimum;
        }
    }
};

} // namespace

// Each menu entry runs its handler through run(), and the triggering action is passed as the
// sender. The same handler can be bound to several actions, as Baglan_ is to Balan1 and Balan2.
void TMenuler1::bind(QAction* action, Handler handler)
{
    connect(action, &QAction::triggered, this, [this, action, handler] { run(handler, action); });
}

// Places every control at a fixed pixel position in the client area. Each control's object name
// equals its member name.
void TMenuler1::buildControls()
{
    ClientArea = new QWidget(this);
    ClientArea->setObjectName(QStringLiteral("ClientArea"));
    // The size is fixed so the absolute positions below keep their meaning. The status bar at y
    // 167, 24 high, ends exactly at 191.
    ClientArea->setFixedSize(434, 191);

    ToggleSwitch1 = new ToggleSwitch(ClientArea);
    ToggleSwitch1->setObjectName(QStringLiteral("ToggleSwitch1"));
    ToggleSwitch1->setGeometry(18, 8, 75, 20);
    QFont switchFont = tahoma(font(), 10);
    switchFont.setBold(true);
    ToggleSwitch1->setFont(switchFont);
    // The switch is hidden from creation. Qt still emits toggled when its state is set in code,
    // and that signal runs ToggleSwitch1Click.
    ToggleSwitch1->hide();
    connect(ToggleSwitch1, &QAbstractButton::toggled, this,
            [this] { run(&TMenuler1::ToggleSwitch1Click, ToggleSwitch1); });

    Button1 = new QPushButton(QStringLiteral("XML OLUŞTUR"), ClientArea);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(152, 8, 108, 25);
    connect(Button1, &QPushButton::clicked, this, [this] { run(&TMenuler1::XMLOlustur, Button1); });

    ListBox1 = new QListWidget(ClientArea);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox1->setGeometry(266, 8, 147, 127);
    // Extended selection lets several log lines be selected at once with Shift or Ctrl.
    ListBox1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ListBox1->addItem(QStringLiteral("LOG"));

    ActivityIndicator1 = new ActivityIndicator(48, Qt::white, 50, ClientArea);
    ActivityIndicator1->setObjectName(QStringLiteral("ActivityIndicator1"));
    ActivityIndicator1->move(289, 8);

    ActivityIndicator2 = new ActivityIndicator(24, Qt::black, 500, ClientArea);
    ActivityIndicator2->setObjectName(QStringLiteral("ActivityIndicator2"));
    ActivityIndicator2->move(18, 48);

    // Builds one tool button with a 32-pixel picture and its text beside it. NoFocus keeps a click
    // from taking keyboard focus.
    auto pictureButton = [this](const QString& name, const QString& caption, const QPixmap& picture,
                                const QRect& place) {
        auto* b = new QToolButton(ClientArea);
        b->setObjectName(name);
        b->setText(caption);
        b->setIcon(picture);
        b->setIconSize(QSize(32, 32));
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        b->setFocusPolicy(Qt::NoFocus);
        b->setGeometry(place);
        return b;
    };
    // The button starts with the kBaglan caption, and Baglan_ chooses between connecting and
    // disconnecting by this caption.
    SpeedButton2 =
        pictureButton(QStringLiteral("SpeedButton2"), kBaglan, connectPicture(), {18, 78, 113, 60});
    connect(SpeedButton2, &QToolButton::clicked, this, [this] { run(&TMenuler1::Baglan_, SpeedButton2); });
    SpeedButton1 = pictureButton(QStringLiteral("SpeedButton1"), QStringLiteral("Başlat"), startPicture(),
                                 {137, 78, 113, 60});
    // The button is hidden from creation, and FormShow hides it again at each show. Its command
    // can also be reached through the tray's Balat2 entry.
    SpeedButton1->hide();
    connect(SpeedButton1, &QToolButton::clicked, this,
            [this] { run(&TMenuler1::DataTransfer, SpeedButton1); });

    // Uses the local ProgressBar subclass, so a range with maximum 0 draws as empty rather than
    // busy.
    ProgressBar1 = new ProgressBar(ClientArea);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setGeometry(8, 144, 398, 17);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);

    // One simple panel. A label rather than the bar's own message, which menus clear with their status tips.
    StatusBar1 = new QStatusBar(ClientArea);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setGeometry(0, 167, 434, 24);
    StatusBar1->setSizeGripEnabled(false);
    // A stretch factor of 1 lets the label fill the whole width of the bar.
    m_statusLabel = new QLabel(StatusBar1);
    m_statusLabel->setObjectName(QStringLiteral("StatusBar1Panel"));
    StatusBar1->addWidget(m_statusLabel, 1);

    // Both lie outside the visible client area.
    Label1 = new QLabel(QStringLiteral("-"), ClientArea);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->move(450, 170);
}

// Builds the main menu and the tray menu; every entry is an action owned by the window and bound
// to its command. Baglan_, Hakknda1Click and k1Click can each be reached from both menus.
void TMenuler1::buildMenus()
{
    MainMenu1 = new QMenuBar(this);
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    // The menu bar belongs to this window on every platform.
    MainMenu1->setNativeMenuBar(false);

    auto action = [this](const QString& name, const QString& caption) {
        auto* a = new QAction(caption, this);
        a->setObjectName(name);
        return a;
    };

    Balan1 = action(QStringLiteral("Balan1"), kBaglan);
    bind(Balan1, &TMenuler1::Baglan_);
    MainMenu1->addAction(Balan1);

    // The main menu's own action gets an object name of its own, because its enabled state is what
    // the change hook at the end of this method watches.
    Tanimlar1 = new QMenu(QStringLiteral("Tanımlar"), MainMenu1);
    Tanimlar1->setObjectName(QStringLiteral("Tanimlar1"));
    Tanimlar1->menuAction()->setObjectName(QStringLiteral("Tanimlar1Action"));
    rnler1 = action(QStringLiteral("rnler1"), QStringLiteral("Ürünler"));
    bind(rnler1, &TMenuler1::rnler1Click);
    mrnleriGnder1 = action(QStringLiteral("mrnleriGnder1"), QStringLiteral("Tümü Ürünleri Gönder"));
    bind(mrnleriGnder1, &TMenuler1::mrnleriGnder1Click);
    RUNCATEUrunlist1 = action(QStringLiteral("RUNCATEUrunlist1"), QStringLiteral("Tüm Ürünleri Sil"));
    bind(RUNCATEUrunlist1, &TMenuler1::RUNCATEUrunlist1Click);
    mGruplarGnder1 = action(QStringLiteral("mGruplarGnder1"), QStringLiteral("Tüm Grupları Gönder"));
    bind(mGruplarGnder1, &TMenuler1::mGruplarGnder1Click);
    mrnleriJSONkart1 = action(QStringLiteral("mrnleriJSONkart1"), QStringLiteral("Tüm ürünleri JSON çıkart"));
    bind(mrnleriJSONkart1, &TMenuler1::mrnleriJSONkart1Click);
    Tanimlar1->addAction(rnler1);
    Tanimlar1->addSeparator();
    Tanimlar1->addAction(mrnleriGnder1);
    Tanimlar1->addAction(RUNCATEUrunlist1);
    Tanimlar1->addAction(mGruplarGnder1);
    Tanimlar1->addSeparator();
    Tanimlar1->addAction(mrnleriJSONkart1);
    MainMenu1->addMenu(Tanimlar1);

    AyarlarMenu1 = action(QStringLiteral("AyarlarMenu1"), QStringLiteral("Ayarlar"));
    bind(AyarlarMenu1, &TMenuler1::AyarlarMenu1Click);
    Hakknda1 = action(QStringLiteral("Hakknda1"), QStringLiteral("Hakkında"));
    bind(Hakknda1, &TMenuler1::Hakknda1Click);
    k1 = action(QStringLiteral("k1"), QStringLiteral("Çıkış"));
    bind(k1, &TMenuler1::k1Click);
    MainMenu1->addAction(AyarlarMenu1);
    MainMenu1->addAction(Hakknda1);
    MainMenu1->addAction(k1);

    // The tray menu.
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    Gster1 = action(QStringLiteral("Gster1"), QStringLiteral("Göster"));
    bind(Gster1, &TMenuler1::Gster1Click);
    Balan2 = action(QStringLiteral("Balan2"), kBaglan);
    bind(Balan2, &TMenuler1::Baglan_);
    Balat2 = action(QStringLiteral("Balat2"), QStringLiteral("Başlat"));
    bind(Balat2, &TMenuler1::DataTransfer);
    // The same entries as the main "Tanımlar", so they run the same commands.
    anmlar1 = new QMenu(QStringLiteral("Tanımlar"), PopupMenu1);
    anmlar1->setObjectName(QStringLiteral("anmlar1"));
    // Shares the same QAction objects, separators included, so triggering or disabling an entry
    // acts on both menus. This line must follow the filling of Tanimlar1, because entries added to
    // Tanimlar1 later would not appear here.
    anmlar1->addActions(Tanimlar1->actions());
    Hakknda2 = action(QStringLiteral("Hakknda2"), QStringLiteral("Hakkında"));
    bind(Hakknda2, &TMenuler1::Hakknda1Click);
    k2 = action(QStringLiteral("k2"), QStringLiteral("Çıkış"));
    bind(k2, &TMenuler1::k1Click);
    PopupMenu1->addAction(Gster1);
    PopupMenu1->addSeparator();
    PopupMenu1->addAction(Balan2);
    PopupMenu1->addAction(Balat2);
    PopupMenu1->addSeparator();
    PopupMenu1->addMenu(anmlar1);
    PopupMenu1->addAction(Hakknda2);
    PopupMenu1->addAction(k2);

    // Whoever enables or disables Tanimlar1 (the menu or its action), the tray entry follows.
    connect(Tanimlar1->menuAction(), &QAction::changed, this,
            [this] { anmlar1->menuAction()->setEnabled(Tanimlar1->menuAction()->isEnabled()); });
}

// Must run after buildMenus, since PopupMenu1 is handed to the icon here.
void TMenuler1::buildTray()
{
    TrayIcon1 = new QSystemTrayIcon(programIcon(), this);
    TrayIcon1->setObjectName(QStringLiteral("TrayIcon1"));
    // This is only the starting tooltip; the tray's health later sets both the tooltip and the
    // icon.
    TrayIcon1->setToolTip(QStringLiteral("Pavora - %1").arg(kMaker));
    TrayIcon1->setContextMenu(PopupMenu1);
    connect(TrayIcon1, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // Only a double-click runs a command here. A right click opens the context menu through
        // Qt, and a single click does nothing.
        if (reason == QSystemTrayIcon::DoubleClick)
            run(&TMenuler1::TrayIcon1DblClick, TrayIcon1);
    });
}

} // namespace pavora
