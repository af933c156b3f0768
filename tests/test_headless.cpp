// The built program started for real in a folder of its own: the headless mode's cycle and its clean
// stop, and the one-instance lock between tray agents, headless runs and folders. The headless agent
// in this process: the settings it pushes with, and its exit code.
#include "headless.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace pavora::test;

namespace {

// A copy of the built program beside a settings file that points at the private servers.
class Folder
{
public:
    Folder()
    {
        const QString built = qEnvironmentVariable("PAVORA_EXECUTABLE");
        if (!QFile::exists(built) || !m_dir.isValid())
            qFatal("PAVORA_EXECUTABLE names no built program, or no temporary folder");
#ifdef Q_OS_WIN
        exe = m_dir.filePath(QStringLiteral("Pavora.exe"));
#else
        exe = m_dir.filePath(QStringLiteral("Pavora"));
#endif
        QFile::copy(built, exe);
        // The program's path with ".INI" for its extension.
        QFile ini(m_dir.filePath(QStringLiteral("Pavora.INI")));
        if (!ini.open(QIODevice::WriteOnly))
            qFatal("cannot write the settings file");
        ini.write(
            QStringLiteral("[Ayarlar]\r\nSQLSunucu=%1\r\nSQLKull=erp\r\nSQLPass=erp\r\nSQLDB=%2\r\n"
                           "QOFirma=1\r\nSrvName=localhost\r\nSrvUser=web\r\nSrvPass=web\r\nSrvDB=%3\r\n")
                .arg(erpDsn(), erpDatabase(), webDatabase())
                .toLatin1());
    }
    QString path(const QString& name) const
    {
        return m_dir.filePath(name);
    }
    QString history() const
    {
        return QString::fromUtf8(readBytes(
            path(QStringLiteral("Log/Pavora-%1.log").arg(QDate::currentDate().toString(Qt::ISODate)))));
    }
    QString exe;

private:
    QTemporaryDir m_dir;
};

// One run of the program; its output collected as it comes.
class Run
{
public:
    Run(const Folder& folder, const QStringList& args)
    {
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.setWorkingDirectory(QFileInfo(folder.exe).path());
        m_process.start(folder.exe, args);
    }
    ~Run()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    QString output()
    {
        m_output += QString::fromUtf8(m_process.readAll());
        return m_output;
    }
    QProcess& process() { return m_process; }
    bool finishedWith0(int ms)
    {
        return m_process.waitForFinished(ms) && m_process.exitStatus() == QProcess::NormalExit &&
               m_process.exitCode() == 0;
    }

private:
    QProcess m_process;
    QString m_output;
};

const QStringList headless{QStringLiteral("--headless")};

int queued()
{
    return scalar(erpDatabase(), QStringLiteral("SELECT COUNT(*) FROM SENK")).toInt();
}

[[maybe_unused]] QSet<QString> column(const QString& db, const QString& sql) // not on Windows
{
    QSet<QString> out;
    for (const QStringList& row : rows(db, sql))
        out << row.value(0);
    return out;
}

} // namespace

class TestHeadless : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void queuedCardReachesTheWeb();
    void stopMidPushLosesNothing();
    void oneAgentPerSettingsFile();
    void pushFollowsTheSettingsFile_data();
    void pushFollowsTheSettingsFile();
    void failedStartIsNotSuccess();
};

void TestHeadless::init()
{
    resetErp();
    resetWeb();
}

void TestHeadless::queuedCardReachesTheWeb()
{
    exec(erpDatabase(),
         QStringLiteral("INSERT INTO StokKart (Kod, Aciklama, Islemli) VALUES ('A1', 'Çay', b'1');"
                        "INSERT INTO SENK (ALAN_ID) VALUES ('A1')"));
    Folder folder;
    Run run(folder, {QStringLiteral("-headless")}); // as Windows users type it
    QTRY_COMPARE_WITH_TIMEOUT(queued(), 0, 20000);
    QCOMPARE(scalar(webDatabase(), QStringLiteral("SELECT Aciklama FROM StokKarti WHERE Kod='A1'")),
             QStringLiteral("Çay"));
    QTRY_VERIFY_WITH_TIMEOUT(run.output().contains(QStringLiteral("log B2B Server Ok.")), 10000);
    QVERIFY(folder.history().contains(QStringLiteral("status B2B Güncelleme OK!")));

#ifdef Q_OS_UNIX
    run.process().terminate(); // SIGTERM
    QVERIFY(run.finishedWith0(10000));
    QVERIFY2(run.output().contains(QStringLiteral("başsız kipte durdu")), qPrintable(run.output()));
#endif
}

void TestHeadless::stopMidPushLosesNothing()
{
#ifndef Q_OS_UNIX
    QSKIP("sends SIGTERM");
#else
    const int cards = 5000;
    exec(erpDatabase(),
         QStringLiteral("INSERT INTO StokKart (Kod, Aciklama, Islemli) SELECT CONCAT('K', seq), "
                        "CONCAT('Kart ', seq), 1 FROM seq_1_to_%1;"
                        "INSERT INTO SENK (ALAN_ID) SELECT CONCAT('K', seq) FROM seq_1_to_%1")
             .arg(cards));
    Folder folder;
    Run run(folder, headless);
    QTRY_VERIFY_WITH_TIMEOUT(queued() < cards, 30000);
    run.process().terminate();
    QVERIFY(run.finishedWith0(30000));

    const QSet<QString> all = column(erpDatabase(), QStringLiteral("SELECT Kod FROM StokKart"));
    const QSet<QString> stillQueued = column(erpDatabase(), QStringLiteral("SELECT ALAN_ID FROM SENK"));
    const QSet<QString> written = column(webDatabase(), QStringLiteral("SELECT Kod FROM StokKarti"));
    const QSet<QString> dequeued = all - stillQueued;
    QVERIFY2(!stillQueued.isEmpty(), "the push ended before the stop request: nothing was tested");
    // Stopped between two cards: every card it took off the queue is on the web, and every card on the
    // web has left the queue.
    QCOMPARE(dequeued, written);
    QVERIFY2(run.output().contains(QStringLiteral("Durdurma isteği")), qPrintable(run.output().right(2000)));
#endif
}

void TestHeadless::oneAgentPerSettingsFile()
{
#ifndef Q_OS_UNIX
    QSKIP("kills the first agent");
#else
    Folder folder;
    auto tray = std::make_unique<Run>(folder, QStringList());
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(folder.exe + QStringLiteral(".INI.lock")), 20000);

    // A second tray start hands over: the first one shows its window, the second ends with 0.
    Run second(folder, {});
    QVERIFY(second.finishedWith0(20000));
    QTRY_VERIFY_WITH_TIMEOUT(folder.history().contains(QStringLiteral("İkinci başlatma")), 20000);
    // The headless mode shares the lock.
    Run headlessToo(folder, headless);
    QVERIFY(headlessToo.finishedWith0(20000));
    QVERIFY2(headlessToo.output().contains(QStringLiteral("zaten çalışıyor")),
             qPrintable(headlessToo.output()));
    QCOMPARE(tray->process().state(), QProcess::Running);

    // Killed, the agent leaves its lock behind; the next start takes it over.
    tray->process().kill();
    QVERIFY(tray->process().waitForFinished(10000));
    tray.reset();
    QVERIFY(QFile::exists(folder.exe + QStringLiteral(".INI.lock")));
    Run after(folder, headless);
    QTRY_VERIFY_WITH_TIMEOUT(after.output().contains(QStringLiteral("başsız kipte başladı")), 20000);

    // Another folder, another firm: runs beside it.
    Folder other;
    Run beside(other, headless);
    QTRY_VERIFY_WITH_TIMEOUT(beside.output().contains(QStringLiteral("başsız kipte başladı")), 20000);
    QCOMPARE(after.process().state(), QProcess::Running);

    after.process().terminate();
    beside.process().terminate();
    QVERIFY(after.finishedWith0(10000));
    QVERIFY(beside.finishedWith0(10000));
#endif
}

void TestHeadless::pushFollowsTheSettingsFile_data()
{
    QTest::addColumn<QString>("topluGonderim");
    QTest::addColumn<bool>("batched");
    QTest::newRow("TopluGonderim=1 sends batches") << "1" << true;
    QTest::newRow("TopluGonderim=0 sends card by card") << "0" << false;
}

// The headless agent reads the push settings as the window does: TopluGonderim and ListeFiyati.
void TestHeadless::pushFollowsTheSettingsFile()
{
    QFETCH(QString, topluGonderim);
    QFETCH(bool, batched);
    exec(erpDatabase(),
         QStringLiteral(
             "INSERT INTO StokKart (Kod, Aciklama, Islemli, Fiyat1, Fiyat2) VALUES ('A1', 'Çay', b'1', 7, 8);"
             "INSERT INTO SENK (ALAN_ID) VALUES ('A1')"));
    Folder folder;
    QFile ini(folder.path(QStringLiteral("Pavora.INI")));
    QVERIFY(ini.open(QIODevice::Append));
    ini.write(QStringLiteral("ListeFiyati=Fiyat1\r\nTopluGonderim=%1\r\n").arg(topluGonderim).toLatin1());
    ini.close();
    QStringList out;
    pavora::HeadlessAgent agent(ini.fileName(), nullptr, [&](const QString& entry) { out << entry; });
    const qint64 offset = generalLogSize();

    agent.tick();

    QCOMPARE(queued(), 0);
    QVERIFY2(!out.join(u'\n').contains(QStringLiteral(" error ")), qPrintable(out.join(u'\n')));
    QCOMPARE(scalar(webDatabase(), QStringLiteral("SELECT Fiyat FROM StokKarti WHERE Kod='A1'")).toDouble(),
             7.0);
    bool batchScript = false;
    for (const LogEntry& e : generalLogEntries(offset))
        batchScript = batchScript || e.text.contains(QStringLiteral("PavoraTopluGonderim"));
    QCOMPARE(batchScript, batched);
}

// A start that fails ends with an exit code a service manager sees as a failure.
void TestHeadless::failedStartIsNotSuccess()
{
    Folder folder;
    QStringList written;
    // Standard output gone: the first entry of the start cannot be written.
    const int code =
        pavora::runHeadlessAgent(folder.path(QStringLiteral("Pavora.INI")), [&](const QString& entry) {
            written << entry;
            throw std::runtime_error("standard output is closed");
        });
    QVERIFY(code != 0);
    QCOMPARE(written.size(), 2); // the start's note, then the error report
    QVERIFY2(written.last().contains(QStringLiteral("standard output is closed")),
             qPrintable(written.last()));
}

QTEST_GUILESS_MAIN(TestHeadless)
#include "test_headless.moc"
