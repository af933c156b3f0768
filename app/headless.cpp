#include "headless.h"

#include "errortext.h"
#include "profilefile.h"
#include "pushsettings.h"
#include "singleinstance.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QTimer>
#include <atomic>
#include <cstdio>
#include <cstring>

#ifdef _WIN32
#include <windows.h>
#else
#include <csignal>
#endif

namespace pavora {

namespace {

std::atomic<bool> g_stop{false};
std::atomic<bool> g_finished{false};

const QString stopText = QStringLiteral("Durdurma isteği: eşitleme durduruluyor");

#ifdef _WIN32
BOOL WINAPI consoleEvent(DWORD event)
{
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        HeadlessAgent::requestStop();
        // The process ends when this returns from a close event: give the run time to reach its card
        // boundary (Windows allows about five seconds).
        for (int i = 0; i < 45 && !g_finished.load(); ++i)
            Sleep(100);
        return TRUE;
    default:
        return FALSE;
    }
}
#else
void stopSignal(int)
{
    HeadlessAgent::requestStop();
}
#endif

} // namespace

HeadlessAgent::HeadlessAgent(const QString& settingsPath, History* history, Writer out, QObject* parent)
    : QObject(parent), m_history(history), m_out(std::move(out))
{
    loadSettings(settingsPath, m_settings, m_webLogin);
    m_erpLogin = erpLoginFrom(m_settings);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(5000);
    Timer1->setTimerType(Qt::PreciseTimer);
    connect(Timer1, &QTimer::timeout, this, &HeadlessAgent::tick);

    m_stopPoll = new QTimer(this);
    m_stopPoll->setObjectName(QStringLiteral("StopPollTimer"));
    m_stopPoll->setInterval(100);
    connect(m_stopPoll, &QTimer::timeout, this, [] {
        if (stopRequested())
            QCoreApplication::quit();
    });
}

HeadlessAgent::~HeadlessAgent() = default;

void HeadlessAgent::requestStop()
{
    g_stop.store(true);
}

bool HeadlessAgent::stopRequested()
{
    return g_stop.load();
}

void HeadlessAgent::clearStopRequest()
{
    g_stop.store(false);
}

void HeadlessAgent::installStopHandlers()
{
#ifdef _WIN32
    SetConsoleCtrlHandler(consoleEvent, TRUE);
#else
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = stopSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
#endif
}

void HeadlessAgent::write(History::Kind kind, const QString& text)
{
    if (m_history)
        m_history->record(kind, text);
    if (m_out)
        m_out(History::entry(QDateTime::currentDateTime(), kind, text));
}

void HeadlessAgent::addLog(const QString& line)
{
    write(History::Kind::Log, line);
}

void HeadlessAgent::setStatus(const QString& text)
{
    write(History::Kind::Status, text);
}

void HeadlessAgent::requestBalloon()
{
    write(History::Kind::Balloon, m_balloonText);
}

PushSettings HeadlessAgent::pushSettings() const
{
    return pushSettingsFrom(m_settings);
}

void HeadlessAgent::processEvents()
{
    QCoreApplication::processEvents();
    // Called by the push between two cards: the one place a run may stop without leaving a card written
    // but still queued for no reason, or dequeued but not written. The run looks at its state there.
    if (stopRequested() && m_sync.runState() == RunState::Running) {
        write(History::Kind::Note, stopText);
        m_sync.stopRun();
    }
}

void HeadlessAgent::tick()
{
    // A tick that falls due inside a run's event pump waits for the next one.
    if (m_inTick || stopRequested())
        return;
    m_inTick = true;
    try {
        if (!m_data.erp.isOpen()) {
            m_data.erp.setConnectionString(erpOdbcConnectionString(m_erpLogin));
            m_data.erp.open();
            write(History::Kind::Log, QStringLiteral("SQL Server Ok."));
        }
        m_sync.runQueueCycle();
    } catch (const std::exception& e) {
        write(History::Kind::Error, errorBoxText(e));
    } catch (...) {
        write(History::Kind::Error, QString());
    }
    m_inTick = false;
}

int HeadlessAgent::exec()
{
    write(History::Kind::Note, QStringLiteral("Pavora başsız kipte başladı"));
    Timer1->start();
    m_stopPoll->start();
    // The first cycle at once: a service restarted after a power cut catches up without waiting.
    QTimer::singleShot(0, this, &HeadlessAgent::tick);
    int code = 0;
    if (!stopRequested())
        code = QCoreApplication::exec();
    Timer1->stop();
    m_stopPoll->stop();
    write(History::Kind::Note, QStringLiteral("Pavora başsız kipte durdu"));
    return code;
}

bool headlessRequested(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--headless") == 0 || std::strcmp(argv[i], "-headless") == 0)
            return true;
    }
    return false;
}

int runHeadless(int& argc, char** argv)
{
#ifdef _WIN32
    // Built as a windows program, the agent has no console of its own: it writes into the one it was
    // started from, where Ctrl+C then reaches it.
    if (!GetConsoleWindow() && AttachConsole(ATTACH_PARENT_PROCESS)) {
        std::freopen("CONOUT$", "w", stdout);
        std::freopen("CONOUT$", "w", stderr);
    }
    SetConsoleOutputCP(CP_UTF8);
#endif
    QCoreApplication app(argc, argv);
    HeadlessAgent::installStopHandlers();
    const auto out = [](const QString& entry) {
        const QByteArray line = (entry + u'\n').toUtf8();
        std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
        std::fflush(stdout);
    };
    const int code = runHeadlessAgent(settingsFilePath(QCoreApplication::applicationFilePath()), out);
    g_finished.store(true);
    return code;
}

int runHeadlessAgent(const QString& settingsPath, const HeadlessAgent::Writer& out)
{
    // A service manager restarts a start that failed only when it sees it fail.
    const int failed = 1;
    const auto report = [&](const QString& text) {
        try {
            out(History::entry(QDateTime::currentDateTime(), History::Kind::Error, text));
        } catch (...) {
            // Nowhere left to write it; the exit code still says so.
        }
    };
    try {
        SingleInstance instance(settingsPath);
        if (!instance.acquire()) {
            out(History::entry(
                QDateTime::currentDateTime(), History::Kind::Note,
                QStringLiteral("Pavora bu ayar dosyasıyla zaten çalışıyor: %1").arg(settingsPath)));
            return 0;
        }
        History history(History::folderFor(settingsPath));
        history.removeExpired();
        HeadlessAgent agent(settingsPath, &history, out);
        history.setFailureReport([&](const QString& text) { agent.write(History::Kind::Note, text); });
        if (!instance.problem().isEmpty())
            agent.write(History::Kind::Note, instance.problem());
        // Nothing to show: a tray agent started on the same file is told so in the history.
        instance.watch();
        QObject::connect(&instance, &SingleInstance::showRequested, &agent, [&] {
            agent.write(History::Kind::Note,
                        QStringLiteral("Başka bir başlatma pencere istedi; başsız kipte pencere yok"));
        });
        return agent.exec();
    } catch (const std::exception& e) {
        report(errorBoxText(e));
    } catch (...) {
        report(QString());
    }
    return failed;
}

} // namespace pavora
