#include "menuler1.h"

#include "activityindicator.h"
#include "ayarlar1.h"
#include "error.h"
#include "errorbox.h"
#include "errortext.h"
#include "history.h"
#include "linebuffer.h"
#include "pictures.h"
#include "productjson.h"
#include "pushsettings.h"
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
#include <QSystemTrayIcon>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindowStateChangeEvent>

namespace pavora {

const QString TMenuler1::kCaption = QStringLiteral("Pavora v.1.5");
const QString TMenuler1::kBaglan = QStringLiteral("Bağlan");
const QString TMenuler1::kBaglandi = QStringLiteral("Bağlandı");
const QString TMenuler1::kMaker = QStringLiteral("Dentra");

TMenuler1::TMenuler1(QWidget* parent)
    : QWidget(parent), ADOConnection1(m_data.erp), FDConnection1(m_data.web), qUrunKart1(m_data.stockCards),
      ADOQuery1(m_data.queueScan), ADOQuery2(m_data.dequeue), qGrup1(m_data.erpGroups),
      FDQuery1(m_data.webStatement), FDQuery2(m_data.webOrders), FDQuery3(m_data.webOrderLines),
      m_health(QStringLiteral("Pavora - %1").arg(kMaker))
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
    // A window manager may still offer to maximise a window of fixed size (and a maximised one clips
    // its status bar): the title bar asks for minimise and close only, through every hide and show.
    // On Windows the frame is the fixed single one, so the system menu offers no "Size" either.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);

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

    // Nothing of it runs, no thread and no file, until a tick finds a picture folder set.
    m_pictures = std::make_unique<PictureSync>(QString());
    connect(m_pictures.get(), &PictureSync::progress, this,
            [this](int done, int total) { picturesProgress(done, total); });
    connect(m_pictures.get(), &PictureSync::passFinished, this,
            [this](const PassResult& result, const QString& note) { picturesFinished(result, note); });

    run(&TMenuler1::FormCreate, this);
}

TMenuler1::~TMenuler1() = default;

void TMenuler1::setSettingsPath(const QString& path)
{
    m_settingsPath = path;
    m_pictures->setStatePath(PictureState::pathFor(path));
}

void TMenuler1::attachWindows(TUrunler1* urunler1, TAyarlar1* ayarlar1)
{
    m_urunler1 = urunler1;
    m_ayarlar1 = ayarlar1;
    if (m_urunler1) {
        // A search would replace the rows a running push walks: refused, with the reason in the error
        // box. A row picked in the grid would move the push: the grid follows the push instead.
        m_urunler1->setSearchGate([this] { return guarded([this] { m_sync.requireNoRun(); }); });
        m_urunler1->setPushRunning([this] { return m_sync.runInProgress(); });
    }
    m_settings = ayarlar1;
}

namespace {
// Runs body; an error is handed to `failed` with the error box's text before it travels on to the box,
// so the tray shows it while the box is still open.
void reportingFailure(const std::function<void()>& body, const std::function<void(const QString&)>& failed)
{
    try {
        body();
    } catch (const std::exception& e) {
        failed(errorBoxText(e));
        throw;
    } catch (...) {
        failed(QString());
        throw;
    }
}
} // namespace

void TMenuler1::run(Handler handler, QObject* sender)
{
    guarded([&] { watched(commandKey(handler), [&] { (this->*handler)(sender); }); });
}

void TMenuler1::watched(const QString& key, const std::function<void()>& command)
{
    reportingFailure(command, [&](const QString& e) { commandFailed(key, e); });
    if (m_health.failing()) {
        m_health.commandSucceeded(key);
        showHealth();
    }
}

QString TMenuler1::commandKey(Handler handler)
{
    // A command is known by its handler, whichever button, menu entry or timer ran it.
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(&handler), sizeof handler).toHex());
}

void TMenuler1::cycleFailed(const QString& error)
{
    if (m_health.cycleFailed(error))
        notify(m_health.longFailureText());
    showHealth();
}

void TMenuler1::commandFailed(const QString& key, const QString& error)
{
    m_health.commandFailed(key, error);
    showHealth();
}

void TMenuler1::showHealth()
{
    TrayIcon1->setToolTip(m_health.tooltip());
    if (m_health.failing() != m_trayWarning) {
        m_trayWarning = m_health.failing();
        TrayIcon1->setIcon(m_trayWarning ? programWarningIcon() : programIcon());
    }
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
    if (m_settings) {
        loadSettings(m_settingsPath, *m_settings, m_webLogin);
        if (const QString warning = settingsFileWarning(m_settingsPath); !warning.isEmpty())
            addLog(warning);
    }
}

void TMenuler1::Timer2Timer(QObject*)
{
    // Held back while an earlier tick's attempt, or the error box it raised, is still open.
    if (m_timer2Attempt)
        return;
    m_timer2Attempt = true;
    guarded([this] {
        watched(commandKey(&TMenuler1::Baglan_), [this] { Baglan_(SpeedButton2); });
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
    // quit() first asks every window to close, and ours refuse (they hide in the tray), which cancels
    // it; exit() ends the event loop whatever is open. A push in progress stops at its next card, as a
    // stop request stops it, and the loop ends as soon as the push has returned to it.
    m_sync.stopRun();
    // Picture uploads under way finish their file; none starts after this.
    m_pictures->stop();
    QCoreApplication::exit(0);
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
    const bool timerOn = m_sync.switchAutoSync(ToggleSwitch1->isChecked(), ADOConnection1.isOpen());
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
    // First, so an ERP or web fault of the cycle holds no picture back; it returns at once.
    guarded([this] { m_pictures->tick(pictureSettings()); });
    guarded([this] {
        reportingFailure([this] { m_sync.runQueueCycle(); }, [this](const QString& e) { cycleFailed(e); });
        m_health.cycleSucceeded();
        showHealth();
    });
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

void TMenuler1::setRunCaption(const QString& caption)
{
    SpeedButton1->setText(caption);
}

PushSettings TMenuler1::pushSettings() const
{
    return m_settings ? pushSettingsFrom(*m_settings) : PushSettings{};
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

void TMenuler1::cardsWritten(const QStringList& kods)
{
    m_pictures->cardsPushed(kods);
}

// ---- Product pictures

PictureSettings TMenuler1::pictureSettings() const
{
    if (!m_settings)
        return {};
    // The fields' current texts, saved or not, as the push reads the price list.
    return {m_settings->value(Setting::FTPSunucu), m_settings->value(Setting::FTPKull),
            m_settings->value(Setting::FTPPass), m_settings->value(Setting::GorselYolu)};
}

void TMenuler1::picturesProgress(int done, int total)
{
    // On the status bar only: a line per file would flood the history.
    if (total > 0)
        m_statusLabel->setText(QStringLiteral("Görseller gönderiliyor: %1 / %2").arg(done).arg(total));
}

void TMenuler1::picturesFinished(const PassResult& result, const QString& skippedNote)
{
    if (!skippedNote.isEmpty() && m_history)
        m_history->record(History::Kind::Note, skippedNote);
    if (result.uploaded > 0) {
        const QString line = QString::number(result.uploaded) + QStringLiteral(" Görsel gönderildi.");
        addLog(line);
        setStatus(line);
    }
    if (result.error.isEmpty())
        return;
    // As with the cycle's faults: one box at a time, however many passes fail while it is open.
    if (m_pictureErrorOpen)
        return;
    m_pictureErrorOpen = true;
    guarded([&] {
        reportingFailure([&] { throw Error(result.error); }, [this](const QString& e) { cycleFailed(e); });
    });
    m_pictureErrorOpen = false;
}

// ---- Feedback channels

void TMenuler1::addLog(const QString& line)
{
    if (m_history)
        m_history->record(History::Kind::Log, line);
    ListBox1->insertItem(0, line);
    // The agent runs for months: the oldest lines drop off (the history file keeps them all).
    while (ListBox1->count() > kLogLinesKept)
        delete ListBox1->takeItem(ListBox1->count() - 1);
}

void TMenuler1::setStatus(const QString& text)
{
    if (m_history)
        m_history->record(History::Kind::Status, text);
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
    if (m_history)
        m_history->record(History::Kind::Balloon, m_balloonText);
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
