// The built program started for real, beside a settings file that points at the private servers: it
// must connect to the ERP database by itself five seconds after start-up. On Windows, where the test
// can click into another program's window, the user then turns the automatic switch on, and a card
// queued in the ERP arrives in the web table.
#include "testsupport.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_WIN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <csignal>
#endif

using namespace pavora::test;

namespace {

// The program into dir. A deployed program (its Qt plugins beside it, as on Windows) comes with its
// whole folder, so that it runs from the copy with nothing but that folder and the system.
bool copyProgram(const QString& built, const QDir& dir, const QString& exe, bool* deployed)
{
    const QDir from = QFileInfo(built).absoluteDir();
    *deployed = from.exists(QStringLiteral("platforms"));
    if (!*deployed)
        return QFile::copy(built, exe);
    QDirIterator it(from.path(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString target = dir.filePath(from.relativeFilePath(file));
        if (!QDir().mkpath(QFileInfo(target).path()) || !QFile::copy(file, target))
            return false;
    }
    const QString copied = dir.filePath(QFileInfo(built).fileName());
    return copied == exe || QFile::rename(copied, exe);
}

#ifdef Q_OS_WIN
// The top-level window of the process with this caption; null while there is none.
HWND windowOf(qint64 pid, const wchar_t* caption)
{
    struct Search
    {
        DWORD pid;
        const wchar_t* caption;
        HWND found;
    } search{DWORD(pid), caption, nullptr};
    EnumWindows(
        [](HWND hwnd, LPARAM param) -> BOOL {
            auto* s = reinterpret_cast<Search*>(param);
            DWORD owner = 0;
            GetWindowThreadProcessId(hwnd, &owner);
            wchar_t title[128] = {};
            GetWindowTextW(hwnd, title, int(std::size(title)));
            if (owner != s->pid || wcscmp(title, s->caption) != 0)
                return TRUE;
            s->found = hwnd;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// What a user does: the window brought back from the task bar, to the front, and a click with the real
// mouse at a point of its client area.
bool restore(HWND window)
{
    ShowWindow(window, SW_RESTORE);
    SetForegroundWindow(window);
    return !IsIconic(window);
}

void click(HWND window, POINT point)
{
    ClientToScreen(window, &point);
    SetCursorPos(point.x, point.y);
    INPUT input[2] = {};
    input[0].type = input[1].type = INPUT_MOUSE;
    input[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    input[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    SendInput(2, input, sizeof(INPUT));
}
#endif

} // namespace

class TestShellProgram : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void connectsByItself();
};

void TestShellProgram::connectsByItself()
{
    const QString built = qEnvironmentVariable("PAVORA_EXECUTABLE");
    QVERIFY2(QFile::exists(built), "PAVORA_EXECUTABLE names no built program");
    resetErp();

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
#ifdef Q_OS_WIN
    const QString exe = dir.filePath(QStringLiteral("Pavora.exe"));
#else
    const QString exe = dir.filePath(QStringLiteral("Pavora"));
#endif
    bool deployed = false;
    QVERIFY(copyProgram(built, QDir(dir.path()), exe, &deployed));
    // The settings file is the program's path with ".INI" for its extension; it replaces a deployed
    // folder's sample.
    QFile ini(dir.filePath(QFileInfo(exe).completeBaseName() + QStringLiteral(".INI")));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write(QStringLiteral("[Ayarlar]\r\nSQLSunucu=%1\r\nSQLKull=erp\r\nSQLPass=erp\r\nSQLDB=%2\r\n"
                             "SrvName=localhost\r\nSrvUser=web\r\nSrvPass=web\r\nSrvDB=%3\r\n")
                  .arg(erpDsn(), erpDatabase(), webDatabase())
                  .toLatin1());
    ini.close();

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    QProcess program;
    program.setWorkingDirectory(dir.path());
    program.setProcessChannelMode(QProcess::ForwardedChannels);
#ifdef Q_OS_WIN
    // As a user starts it: on the desktop, with its own plugins, and with a deployed folder, none of
    // the build's DLLs on the path.
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.remove(QStringLiteral("QT_PLUGIN_PATH"));
    if (deployed) {
        const QString system = env.value(QStringLiteral("SystemRoot"), QStringLiteral("C:\\windows"));
        env.insert(QStringLiteral("PATH"), system + QStringLiteral("\\system32;") + system);
    }
    program.setProgram(exe);
#else
    // A real X server when there is one to start; the program's own pid is written down so that it,
    // and not the wrapper, is ended.
    const QString pidFile = dir.filePath(QStringLiteral("pid"));
    const QString xvfbRun = QStandardPaths::findExecutable(QStringLiteral("xvfb-run"));
    const QStringList shell = {QStringLiteral("sh"), QStringLiteral("-c"),
                               QStringLiteral("echo $$ > \"$0\"; exec \"$1\""), pidFile, exe};
    if (!xvfbRun.isEmpty()) {
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        program.setProgram(xvfbRun);
        program.setArguments(QStringList{QStringLiteral("-a")} + shell);
    } else {
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        program.setProgram(shell.first());
        program.setArguments(shell.mid(1));
    }
#endif
    program.setProcessEnvironment(env);

    const qint64 log = generalLogSize();
    const QString statement = QStringLiteral("SELECT * FROM VStokKart WHERE Islemli=1");
    QElapsedTimer clock;
    clock.start();
    program.start();
    QVERIFY(program.waitForStarted(10000));

#ifdef Q_OS_WIN
    // A close request would only hide it in the tray: it is ended outright.
    auto end = qScopeGuard([&] {
        program.kill();
        program.waitForFinished(10000);
    });
#else
    qint64 pid = 0;
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            QFile f(pidFile);
            pid = f.open(QIODevice::ReadOnly) ? f.readAll().trimmed().toLongLong() : 0;
            return pid > 0;
        }(),
        10000);
    auto end = qScopeGuard([&] {
        ::kill(pid_t(pid), SIGTERM);
        if (!program.waitForFinished(10000)) {
            program.kill();
            program.waitForFinished(5000);
        }
    });
#endif

    QTRY_VERIFY_WITH_TIMEOUT(generalLogStatements(QStringLiteral("erp"), log).contains(statement), 30000);
    QVERIFY2(clock.elapsed() >= 4500, qPrintable(QString::number(clock.elapsed())));
    // It goes on running, minimised, until it is ended.
    QCOMPARE(program.state(), QProcess::Running);

#ifdef Q_OS_WIN
    // A card queued in the ERP, and the switch turned on by the user: the next cycle sends it.
    resetWeb();
    exec(erpDatabase(), QStringLiteral("INSERT INTO StokKart (Kod, Aciklama, Birim, Fiyat2, Islemli) "
                                       "VALUES ('W1', 'Çay bardağı', 'ADET', 12.5, 0);"
                                       "INSERT INTO SENK (ALAN_ID) VALUES ('W1')"));
    HWND window = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((window = windowOf(program.processId(), L"Pavora v.1.5")) != nullptr, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(restore(window), 10000);
    // The switch sits at 18, 8 (75 x 20) below the menu bar, which is 19 pixels high at 96 dpi.
    click(window, POINT{18 + 22, 19 + 8 + 10});
    QTRY_COMPARE_WITH_TIMEOUT(scalar(webDatabase(), QStringLiteral("SELECT Aciklama FROM StokKarti WHERE "
                                                                   "Kod = 'W1'")),
                              QString::fromUtf8("Çay bardağı"), 30000);
    QCOMPARE(scalar(erpDatabase(), QStringLiteral("SELECT COUNT(*) FROM SENK")), QStringLiteral("0"));
#endif
}

QTEST_GUILESS_MAIN(TestShellProgram)
#include "test_shell_program.moc"
