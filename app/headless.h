#pragma once

#include "datacomponents.h"
#include "history.h"
#include "logins.h"
#include "productsync.h"
#include "settings.h"
#include "synchost.h"

#include <QObject>
#include <QString>
#include <functional>

class QTimer;

namespace pavora {

// The agent without windows (`Pavora --headless`): the settings file loaded once, the ERP connected,
// the change-queue cycle every five seconds as with the switch on, every report written to the history
// file and to standard output. Errors are written, never shown, and the next tick starts over. The
// cycle is ProductSync's own; this class is only its host.
//
// A stop request (Ctrl+C, SIGTERM, the console closing) reaches a push run in its event pump, which
// runs between one card's dequeue and the next card's lookup: the run stops there as the window's stop
// request stops it (sending the last card of its list), never between a web write and its dequeue.
class HeadlessAgent : public QObject, public SyncHost
{
    Q_OBJECT
public:
    using Writer = std::function<void(const QString& entry)>;

    // `history` may be null; `out` receives every entry as written to the history (standard output
    // in the program).
    HeadlessAgent(const QString& settingsPath, History* history, Writer out, QObject* parent = nullptr);
    ~HeadlessAgent() override;

    // One tick: connects the ERP when it is not open, then one change-queue cycle. Never throws.
    void tick();
    // Starts the five-second timer and runs the event loop until a stop request; returns the event
    // loop's exit code (0 after a stop request).
    int exec();

    // Async-signal-safe: sets a flag that the run looks at.
    static void requestStop();
    static bool stopRequested();
    static void clearStopRequest();
    // Installs requestStop() for Ctrl+C / SIGINT, SIGTERM and, on Windows, the console's close,
    // log-off and shut-down events.
    static void installStopHandlers();

    QTimer* Timer1 = nullptr; // the cycle, 5000 ms
    DataComponents& data() { return m_data; }

    // ---- SyncHost
    void addLog(const QString& line) override;
    void setStatus(const QString& text) override;
    void setBalloonText(const QString& text) override { m_balloonText = text; }
    void requestBalloon() override;
    void setProgressMax(int) override {}
    void setProgressPosition(int) override {}
    void setBusy(bool) override {}
    void setAutoSync(bool) override {}
    void setRunCaption(const QString&) override {}
    PushSettings pushSettings() const override;
    QString firmNumber() const override { return m_settings.value(Setting::QoFirma); }
    WebLogin webLogin() const override { return m_webLogin; }
    void setQueueCount(const QString&) override {}
    void processEvents() override;

    void write(History::Kind kind, const QString& text);

private:
    DataComponents m_data;
    ProductSync m_sync{m_data, *this};
    History* m_history;
    Writer m_out;
    MemorySettings m_settings;
    WebLogin m_webLogin;
    ErpLogin m_erpLogin;
    QString m_balloonText;
    QTimer* m_stopPoll = nullptr;
    bool m_inTick = false;
};

// `Pavora --headless` / `-headless` among the arguments.
bool headlessRequested(int argc, char** argv);
// The headless program: lock, history, agent; the exit code, not 0 when the agent could not start.
int runHeadless(int& argc, char** argv);
// The headless program after its application object: `out` receives every entry. Not 0 when the agent
// could not start or failed (the error is written to `out`); 0 after a stop request, or when another
// agent holds the settings file.
int runHeadlessAgent(const QString& settingsPath, const HeadlessAgent::Writer& out);

} // namespace pavora
