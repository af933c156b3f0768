#include "menuler1.h"

#include "activityindicator.h"
#include "ayarlar1.h"
#include "errorbox.h"
#include "errortext.h"
#include "linebuffer.h"
#include "pictures.h"
#include "productjson.h"
#include "salesorderxml.h"
#include "settings.h"
#include "toggleswitch.h"
#include "urunler1.h"
#include "windowfont.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QStyleOptionProgressBar>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindowStateChangeEvent>

namespace pavora {

namespace {

const QString kBaglan = QStringLiteral("Bağlan");
const QString kBaglandi = QStringLiteral("Bağlandı");
const QString kMaker = QStringLiteral("Dentra");

// A bar whose empty range (maximum 0, after a run over no records) reads as an empty bar rather
// than the busy animation Qt draws for it.
class ProgressBar : public QProgressBar
{
public:
    using QProgressBar::QProgressBar;

protected:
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

const QString TMenuler1::kCaption = QStringLiteral("Pavora v.1.5");

TMenuler1::TMenuler1(QWidget* parent)
    : QWidget(parent), ADOConnection1(m_data.ADOConnection1), FDConnection1(m_data.FDConnection1),
      qUrunKart1(m_data.qUrunKart1), ADOQuery1(m_data.ADOQuery1), ADOQuery2(m_data.ADOQuery2),
      qGrup1(m_data.qGrup1), FDQuery1(m_data.FDQuery1), FDQuery2(m_data.FDQuery2), FDQuery3(m_data.FDQuery3)
{
    setObjectName(QStringLiteral("Menuler1"));
    setWindowTitle(kCaption);
    setWindowIcon(programIcon());
    setFont(tahoma(font(), 8));

    Memo1 = new LineBuffer(this);
    buildControls();
    buildMenus();
    buildTray();

    // Client area 434 x 191 below the menu bar; the window cannot be resized.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setMenuBar(MainMenu1);
    layout->addWidget(ClientArea);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Component events. They run inside the command that opened the connection or moved the query, so
    // their errors travel with that command.
    ADOConnection1.setAfterConnect([this] { ADOConnection1AfterConnect(nullptr); });
    FDConnection1.setAfterConnect([this] { FDConnection1AfterConnect(nullptr); });
    for (Query* q : {&qUrunKart1, &ADOQuery1, &ADOQuery2, &qGrup1})
        q->setAfterMove([this] { qUrunKart1AfterScroll(nullptr); });

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(5000);
    // A coarse timer may fire up to 5 % early.
    Timer1->setTimerType(Qt::PreciseTimer);
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(Timer1); });

    Timer2 = new QTimer(this);
    Timer2->setObjectName(QStringLiteral("Timer2"));
    Timer2->setInterval(5000);
    Timer2->setTimerType(Qt::PreciseTimer);
    connect(Timer2, &QTimer::timeout, this, [this] { Timer2Timer(Timer2); });
    Timer2->start();

    run(&TMenuler1::FormCreate, this);
}

TMenuler1::~TMenuler1() = default;

void TMenuler1::attachWindows(TUrunler1* urunler1, TAyarlar1* ayarlar1)
{
    m_urunler1 = urunler1;
    m_ayarlar1 = ayarlar1;
    // A search would replace the rows a running push walks: refused, with the reason in the error box.
    if (m_urunler1)
        m_urunler1->setSearchGate([this] { return guarded([this] { m_sync.requireNoRun(); }); });
    m_settings = ayarlar1;
}

void TMenuler1::run(Handler handler, QObject* sender)
{
    guarded([&] { (this->*handler)(sender); });
}

void TMenuler1::bind(QAction* action, Handler handler)
{
    connect(action, &QAction::triggered, this, [this, action, handler] { run(handler, action); });
}

void TMenuler1::buildControls()
{
    ClientArea = new QWidget(this);
    ClientArea->setObjectName(QStringLiteral("ClientArea"));
    ClientArea->setFixedSize(434, 191);

    ToggleSwitch1 = new ToggleSwitch(ClientArea);
    ToggleSwitch1->setObjectName(QStringLiteral("ToggleSwitch1"));
    ToggleSwitch1->setGeometry(18, 8, 75, 20);
    QFont switchFont = tahoma(font(), 10);
    switchFont.setBold(true);
    ToggleSwitch1->setFont(switchFont);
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
    ListBox1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ListBox1->addItem(QStringLiteral("LOG"));

    ActivityIndicator1 = new ActivityIndicator(48, Qt::white, 50, ClientArea);
    ActivityIndicator1->setObjectName(QStringLiteral("ActivityIndicator1"));
    ActivityIndicator1->move(289, 8);

    ActivityIndicator2 = new ActivityIndicator(24, Qt::black, 500, ClientArea);
    ActivityIndicator2->setObjectName(QStringLiteral("ActivityIndicator2"));
    ActivityIndicator2->move(18, 48);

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
    SpeedButton2 =
        pictureButton(QStringLiteral("SpeedButton2"), kBaglan, connectPicture(), {18, 78, 113, 60});
    connect(SpeedButton2, &QToolButton::clicked, this, [this] { run(&TMenuler1::Baglan_, SpeedButton2); });
    SpeedButton1 = pictureButton(QStringLiteral("SpeedButton1"), QStringLiteral("Başlat"), startPicture(),
                                 {137, 78, 113, 60});
    SpeedButton1->hide();
    connect(SpeedButton1, &QToolButton::clicked, this,
            [this] { run(&TMenuler1::DataTransfer, SpeedButton1); });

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
    m_statusLabel = new QLabel(StatusBar1);
    m_statusLabel->setObjectName(QStringLiteral("StatusBar1Panel"));
    StatusBar1->addWidget(m_statusLabel, 1);

    // Both lie outside the visible client area.
    Label1 = new QLabel(QStringLiteral("-"), ClientArea);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->move(450, 170);
}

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

void TMenuler1::buildTray()
{
    TrayIcon1 = new QSystemTrayIcon(programIcon(), this);
    TrayIcon1->setObjectName(QStringLiteral("TrayIcon1"));
    TrayIcon1->setToolTip(QStringLiteral("Pavora - %1").arg(kMaker));
    TrayIcon1->setContextMenu(PopupMenu1);
    connect(TrayIcon1, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::DoubleClick)
            run(&TMenuler1::TrayIcon1DblClick, TrayIcon1);
    });
}

void TMenuler1::setTanimlarEnabled(bool enabled)
{
    Tanimlar1->menuAction()->setEnabled(enabled);
}

// ---- Window events

void TMenuler1::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A spontaneous show is the window coming back from a minimise it was shown through.
    if (!event->spontaneous())
        run(&TMenuler1::FormShow, this);
}

void TMenuler1::closeEvent(QCloseEvent* event)
{
    // Close action "none": the window hides in the tray; only "Çıkış" ends the program.
    event->ignore();
    run(&TMenuler1::ApplicationEvents1Minimize, this);
}

void TMenuler1::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange) {
        // The user's minimise reaches us from the window system; a minimise set from code does not. A
        // window manager also reports its own steps of iconifying the window Timer2 minimised, and may
        // report a window it is mapping as iconic for a moment: neither is the user's.
        const auto* change = static_cast<QWindowStateChangeEvent*>(event);
        if (event->spontaneous() && isMinimized() && !(change->oldState() & Qt::WindowMinimized) &&
            !m_ownMinimise)
            QMetaObject::invokeMethod(
                this,
                [this] {
                    if (isVisible() && isMinimized() && !m_ownMinimise)
                        run(&TMenuler1::ApplicationEvents1Minimize, this);
                },
                Qt::QueuedConnection);
    } else if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        // Back in front, by the user's hand: the next minimise is the user's again.
        m_ownMinimise = false;
        run(&TMenuler1::FormActivate, this);
    }
}

// ---- Commands of the window itself

void TMenuler1::FormCreate(QObject*) {}

void TMenuler1::FormActivate(QObject*) {}

void TMenuler1::FormShow(QObject*)
{
    setTanimlarEnabled(false);
    SpeedButton1->hide();
    if (m_settings)
        loadSettings(m_settingsPath, *m_settings, m_webLogin);
}

void TMenuler1::Timer2Timer(QObject*)
{
    // Held back while an earlier tick's attempt, or the error box it raised, is still open.
    if (m_timer2Attempt)
        return;
    m_timer2Attempt = true;
    guarded([this] {
        Baglan_(SpeedButton2);
        Timer2->stop();
        // A plain minimise: the window stays shown on the task bar, no tray icon, no balloon.
        m_ownMinimise = true;
        setWindowState((windowState() & ~Qt::WindowActive) | Qt::WindowMinimized);
    });
    m_timer2Attempt = false;
}

void TMenuler1::ApplicationEvents1Minimize(QObject*)
{
    hide();
    setWindowState(windowState() | Qt::WindowMinimized);
    TrayIcon1->show();
    requestBalloon();
}

void TMenuler1::Gster1Click(QObject*)
{
    TrayIcon1->hide();
    // A window hidden while minimised would be mapped minimised again by X11; it comes back normal.
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    setWindowState(windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
    raise();
    activateWindow();
}

void TMenuler1::TrayIcon1DblClick(QObject* sender)
{
    Gster1Click(sender);
}

QString TMenuler1::aboutText()
{
    return QStringLiteral("%1\n2015 - 2024\nTüm hakları saklıdır.").arg(kMaker);
}

void TMenuler1::Hakknda1Click(QObject*)
{
    const QString caption = applicationTitle(QCoreApplication::applicationFilePath());
    if (m_aboutHandler) {
        m_aboutHandler(caption, aboutText());
        return;
    }
    QMessageBox box(QMessageBox::NoIcon, caption, aboutText(), QMessageBox::Ok, this);
    box.exec();
}

void TMenuler1::k1Click(QObject*)
{
    QCoreApplication::quit();
}

namespace {
void bringUp(QWidget* window)
{
    if (!window)
        return;
    window->show();
    window->raise();
    window->activateWindow();
}
} // namespace

void TMenuler1::rnler1Click(QObject*)
{
    bringUp(m_urunler1);
}

void TMenuler1::AyarlarMenu1Click(QObject*)
{
    bringUp(m_ayarlar1);
}

// ---- ERP and web connections

void TMenuler1::Baglan_(QObject*)
{
    // Closing or reopening the ERP connection under a running push would pull the rows from under it.
    m_sync.requireNoRun();
    if (SpeedButton2->text() == kBaglan) {
        if (m_settings)
            m_erpLogin = erpLoginFrom(*m_settings);
        ToggleSwitch1->show();
        // A cycle may have reopened the connection by itself after a disconnect; the fields' values
        // apply from this connect on.
        ADOConnection1.close();
        ADOConnection1.setConnectionString(erpOdbcConnectionString(m_erpLogin));
        ADOConnection1.open();
        SpeedButton2->setText(kBaglandi);
        addLog(QStringLiteral("MSSQL Ok."));
        qUrunKart1.setText(QStringLiteral("SELECT * FROM VStokKart WHERE Islemli=1 "));
        qUrunKart1.open();
        setStatus(QStringLiteral("SQL Bağlandı"));
        setBalloonText(QStringLiteral("SQL Bağlandı"));
        addLog(QStringLiteral("SQL Server Ok."));
        requestBalloon();
    } else if (SpeedButton2->text() == kBaglandi) {
        ToggleSwitch1->hide();
        ADOConnection1.close();
        setStatus(QStringLiteral("Bağlı değil"));
        notify(QStringLiteral("Bağlı değil"));
        SpeedButton2->setText(kBaglan);
    }
}

void TMenuler1::ADOConnection1AfterConnect(QObject*)
{
    setTanimlarEnabled(true);
    SpeedButton1->hide();
}

void TMenuler1::FDConnection1AfterConnect(QObject*)
{
    // Runs ToggleSwitch1Click when the switch was off.
    ToggleSwitch1->setChecked(true);
}

void TMenuler1::ToggleSwitch1Click(QObject*)
{
    const bool timerOn = m_sync.toggleSwitchClick(ToggleSwitch1->isChecked(), ADOConnection1.isOpen());
    if (!timerOn)
        Timer1->stop();
    else if (!Timer1->isActive())
        Timer1->start();
}

// ---- Commands of the other subsystems

void TMenuler1::DataTransfer(QObject*)
{
    m_sync.dataTransfer();
}

void TMenuler1::Timer1Timer(QObject*)
{
    // Held back while an earlier tick is still running or its error box is still open, so a lasting
    // outage shows one box at a time.
    if (m_timer1Tick)
        return;
    m_timer1Tick = true;
    guarded([this] { m_sync.timer1Timer(); });
    m_timer1Tick = false;
}

void TMenuler1::mrnleriGnder1Click(QObject*)
{
    m_sync.sendAll();
}

void TMenuler1::RUNCATEUrunlist1Click(QObject*)
{
    m_sync.deleteAll();
}

void TMenuler1::mGruplarGnder1Click(QObject*)
{
    m_sync.sendGroups();
}

void TMenuler1::mrnleriJSONkart1Click(QObject*)
{
    // The firm number as the last connect copied it.
    exportProductJson(ADOConnection1, m_erpLogin.QoFirma, *Memo1);
}

void TMenuler1::XMLOlustur(QObject*)
{
    exportSalesOrdersXml(FDQuery2, FDQuery3, *Memo1, *this);
}

void TMenuler1::qUrunKart1AfterScroll(QObject*)
{
    if (m_urunler1)
        m_urunler1->updateRowIndicator();
}

// ---- Window state of the push and the cycle

QString TMenuler1::runCaption() const
{
    return SpeedButton1->text();
}

void TMenuler1::setRunCaption(const QString& caption)
{
    SpeedButton1->setText(caption);
}

QString TMenuler1::priceList() const
{
    return m_settings ? m_settings->value(Setting::ListeFiyati) : QString();
}

QString TMenuler1::firmNumber() const
{
    return m_settings ? m_settings->value(Setting::QoFirma) : QString();
}

void TMenuler1::setQueueCount(const QString& text)
{
    Label1->setText(text);
}

void TMenuler1::processEvents()
{
    QCoreApplication::processEvents();
}

// ---- Feedback channels

void TMenuler1::addLog(const QString& line)
{
    ListBox1->insertItem(0, line);
}

void TMenuler1::setStatus(const QString& text)
{
    m_statusLabel->setText(text);
}

QString TMenuler1::statusText() const
{
    return m_statusLabel->text();
}

QStringList TMenuler1::logLines() const
{
    QStringList lines;
    for (int i = 0; i < ListBox1->count(); ++i)
        lines << ListBox1->item(i)->text();
    return lines;
}

void TMenuler1::setBalloonText(const QString& text)
{
    m_balloonText = text;
}

void TMenuler1::requestBalloon()
{
    ++m_balloonRequests;
    // Only a tray icon on show can carry a balloon; the text waits for the next hide to the tray.
    if (!TrayIcon1->isVisible() || m_balloonText.isEmpty())
        return;
    m_balloonsShown << m_balloonText;
    if (m_balloonsShown.size() > kBalloonsKept)
        m_balloonsShown.removeFirst();
    TrayIcon1->showMessage(kMaker, m_balloonText, QSystemTrayIcon::Information, 20000);
}

void TMenuler1::setProgressMax(int maximum)
{
    // Qt resets a bar whose position falls outside the new range; the position stops at the maximum.
    const int position = ProgressBar1->value();
    ProgressBar1->setMaximum(maximum);
    setProgressPosition(position);
}

void TMenuler1::setProgressPosition(int position)
{
    // The bar ignores a value outside its range; a position past the maximum fills it.
    ProgressBar1->setValue(qBound(ProgressBar1->minimum(), position, ProgressBar1->maximum()));
}

void TMenuler1::setBusy(bool running)
{
    if (running)
        ActivityIndicator1->start();
    else
        ActivityIndicator1->stop();
}

void TMenuler1::setAutoSync(bool running)
{
    if (running)
        ActivityIndicator2->start();
    else
        ActivityIndicator2->stop();
}

} // namespace pavora
