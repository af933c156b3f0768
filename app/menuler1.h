#pragma once

#include "datacomponents.h"
#include "picturesync.h"
#include "productsync.h"
#include "synchost.h"
#include "trayhealth.h"

#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>

class QAction;
class QLabel;
class QListWidget;
class QMenu;
class QMenuBar;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QSystemTrayIcon;
class QTimer;
class QToolButton;

namespace pavora {

class ActivityIndicator;
class History;
class LineBuffer;
class SettingsFields;
class TAyarlar1;
class ToggleSwitch;
class TUrunler1;

// The main window `Menuler1`. It owns every data-access component, carries the feedback channels and
// holds every command of the program. Commands are the methods named after their component and event;
// each takes the object that raised it. A command throws on error; the bindings (buttons, menu entries,
// timers, component events) run it through guarded(), so its error ends in the standard error box.
class TMenuler1 : public QWidget, public SyncHost
{
    Q_OBJECT
public:
    explicit TMenuler1(QWidget* parent = nullptr);
    ~TMenuler1() override;

    // The other windows the commands show. The settings window's fields are the storage of the current
    // settings, which the show handler loads from `settingsPath`.
    void attachWindows(TUrunler1* urunler1, TAyarlar1* ayarlar1);
    void setSettingsPath(const QString& path);
    const QString& settingsPath() const { return m_settingsPath; }
    // Where the log lines, status texts and balloons are also written; none when null.
    void setHistory(History* history) { m_history = history; }
    SettingsFields* settings() const { return m_settings; }
    TUrunler1* urunler1() const { return m_urunler1; }
    TAyarlar1* ayarlar1() const { return m_ayarlar1; }

    // Copied from the settings at every connect attempt; never cleared.
    pavora::ErpLogin& erpLogin() { return m_erpLogin; }
    // Refreshed from the settings at every show of the window.
    pavora::WebLogin& webLogin() { return m_webLogin; }

    // ---- Commands of the window itself
    void FormCreate(QObject* sender = nullptr);
    void FormActivate(QObject* sender = nullptr);
    // Every time the window becomes visible (not when it returns from a plain minimise): locks
    // "Tanımlar", hides SpeedButton1, reloads the settings file into the fields and WebLogin.
    void FormShow(QObject* sender = nullptr);
    // One tick of the auto-connect timer: Baglan_, then Timer2 off and a plain minimise. An error goes
    // to the error box and leaves Timer2 on; ticks that fall due while that box is open are dropped.
    // Catches its own errors, so it never throws.
    void Timer2Timer(QObject* sender = nullptr);
    // Hide to tray: the window leaves the screen and the task bar, the tray icon shows the balloon.
    void ApplicationEvents1Minimize(QObject* sender = nullptr);
    void Gster1Click(QObject* sender = nullptr);       // restore from the tray
    void TrayIcon1DblClick(QObject* sender = nullptr); // the same
    void Hakknda1Click(QObject* sender = nullptr);     // the About box
    void k1Click(QObject* sender = nullptr);           // "Çıkış": ends the program (after a push's card)
    void rnler1Click(QObject* sender = nullptr);       // shows Urunler1
    void AyarlarMenu1Click(QObject* sender = nullptr); // shows Ayarlar1

    // ---- ERP and web connections
    void Baglan_(
        QObject* sender = nullptr); // connect when SpeedButton2 reads "Bağlan", disconnect when "Bağlandı"
    void ADOConnection1AfterConnect(QObject* sender = nullptr);
    void FDConnection1AfterConnect(QObject* sender = nullptr);
    void ToggleSwitch1Click(QObject* sender = nullptr);

    // ---- Commands of the other subsystems
    void DataTransfer(QObject* sender = nullptr);
    void Timer1Timer(QObject* sender = nullptr);
    void mrnleriGnder1Click(QObject* sender = nullptr);
    void RUNCATEUrunlist1Click(QObject* sender = nullptr);
    void mGruplarGnder1Click(QObject* sender = nullptr);
    void mrnleriJSONkart1Click(QObject* sender = nullptr);
    void XMLOlustur(QObject* sender = nullptr);
    void qUrunKart1AfterScroll(QObject* sender = nullptr);

    // ---- Feedback channels
    void addLog(const QString& line) override;
    void setStatus(const QString& text) override;
    void setBalloonText(const QString& text) override;
    void requestBalloon() override;
    void setProgressMax(int maximum) override;
    void setProgressPosition(int position) override;
    void setBusy(bool running) override;
    void setAutoSync(bool running) override;

    // ---- What the product push and the change-queue cycle read and write on the window
    void setRunCaption(const QString& caption) override;
    PushSettings pushSettings() const override;
    QString firmNumber() const override;
    WebLogin webLogin() const override { return m_webLogin; }
    void setQueueCount(const QString& text) override;
    void processEvents() override;
    void cardsWritten(const QStringList& kods) override;
    ProductSync& sync() { return m_sync; }
    // The product pictures (GorselYolu): a pass on each Timer1 tick, off this thread.
    PictureSync& pictures() { return *m_pictures; }

    QString statusText() const;
    QStringList logLines() const; // top first
    static constexpr int kLogLinesKept = 1000;
    const QString& balloonText() const { return m_balloonText; }
    int balloonRequests() const { return m_balloonRequests; }
    // The texts of the latest balloons actually shown, that is requested while the tray icon was
    // visible, oldest first. Only the last kBalloonsKept are kept: the agent runs for months.
    const QStringList& balloonsShown() const { return m_balloonsShown; }
    static constexpr int kBalloonsKept = 16;

    // The tray's health: tooltip and icon. Tests set the clock, so ten failing minutes take no time.
    void setClock(TrayHealth::Clock clock) { m_health.setClock(std::move(clock)); }
    const TrayHealth& health() const { return m_health; }

    // The About box; tests answer it here instead of a modal box (an empty handler restores the box).
    using MessageHandler = std::function<void(const QString& caption, const QString& text)>;
    void setAboutHandler(MessageHandler handler) { m_aboutHandler = std::move(handler); }
    static QString aboutText();

    static const QString kCaption;

    // ---- Data components
    DataComponents& data() { return m_data; }
    ErpConnection& ADOConnection1;
    WebConnection& FDConnection1;
    Query& qUrunKart1;
    Query& ADOQuery1;
    Query& ADOQuery2;
    Query& qGrup1;
    Query& FDQuery1;
    Query& FDQuery2;
    Query& FDQuery3;
    LineBuffer* Memo1 = nullptr;

    // ---- Controls
    ToggleSwitch* ToggleSwitch1 = nullptr;
    QPushButton* Button1 = nullptr;
    QListWidget* ListBox1 = nullptr;
    ActivityIndicator* ActivityIndicator1 = nullptr;
    ActivityIndicator* ActivityIndicator2 = nullptr;
    QToolButton* SpeedButton2 = nullptr;
    QToolButton* SpeedButton1 = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    QLabel* Label1 = nullptr;
    QWidget* ClientArea = nullptr; // 434 x 191, below the menu bar

    // ---- Main menu
    QMenuBar* MainMenu1 = nullptr;
    QAction* Balan1 = nullptr;
    QMenu* Tanimlar1 = nullptr;
    QAction* rnler1 = nullptr;
    QAction* mrnleriGnder1 = nullptr;
    QAction* RUNCATEUrunlist1 = nullptr;
    QAction* mGruplarGnder1 = nullptr;
    QAction* mrnleriJSONkart1 = nullptr;
    QAction* AyarlarMenu1 = nullptr;
    QAction* Hakknda1 = nullptr;
    QAction* k1 = nullptr;

    // ---- Tray
    QSystemTrayIcon* TrayIcon1 = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* Gster1 = nullptr;
    QAction* Balan2 = nullptr;
    QAction* Balat2 = nullptr;
    QMenu* anmlar1 = nullptr; // the "Tanımlar" entries again, enabled exactly when Tanimlar1 is
    QAction* Hakknda2 = nullptr;
    QAction* k2 = nullptr;

    // ---- Timers
    QTimer* Timer1 = nullptr; // change-queue cycle, 5000 ms, off
    QTimer* Timer2 = nullptr; // auto-connect, 5000 ms, on from creation

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    using Handler = void (TMenuler1::*)(QObject*);
    void bind(QAction* action, Handler handler);
    void run(Handler handler, QObject* sender);
    void buildControls();
    void buildMenus();
    void buildTray();
    void setTanimlarEnabled(bool enabled);
    static QString commandKey(Handler handler);
    // Runs a command for the tray's health: its failure is shown there (and travels on), its success
    // clears its own earlier failure.
    void watched(const QString& key, const std::function<void()>& command);
    void cycleFailed(const QString& error);
    void commandFailed(const QString& key, const QString& error);
    void showHealth();
    PictureSettings pictureSettings() const;
    void picturesProgress(int done, int total);
    void picturesFinished(const PassResult& result, const QString& skippedNote);

    // The connect button's two captions, and the maker's name in the tray and the About box.
    static const QString kBaglan;
    static const QString kBaglandi;
    static const QString kMaker;

    DataComponents m_data;
    ProductSync m_sync{m_data, *this};
    pavora::ErpLogin m_erpLogin;
    pavora::WebLogin m_webLogin;
    QString m_settingsPath;
    History* m_history = nullptr;
    SettingsFields* m_settings = nullptr;
    TUrunler1* m_urunler1 = nullptr;
    TAyarlar1* m_ayarlar1 = nullptr;
    QLabel* m_statusLabel = nullptr;

    QString m_balloonText;
    int m_balloonRequests = 0;
    QStringList m_balloonsShown;
    MessageHandler m_aboutHandler;
    bool m_timer2Attempt = false;
    bool m_timer1Tick = false;
    bool m_pictureErrorOpen = false;
    std::unique_ptr<PictureSync> m_pictures;
    bool m_ownMinimise = false; // Timer2's plain minimise is in force
    TrayHealth m_health;
    bool m_trayWarning = false;
};

} // namespace pavora
