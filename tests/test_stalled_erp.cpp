// An ERP server that stops answering (stopped outright, as a half-open connection behaves) costs a tick
// one bounded wait, ends it with the driver's error, and the tick after the server is back carries on.
// The server here is one of the test's own: the shared one serves the other tests.
#include "syncfixture.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <optional>
#include <stdexcept>

#ifdef Q_OS_LINUX
#include <signal.h>
#endif

using namespace pavora;
using namespace pavora::test;

namespace {

#ifdef Q_OS_LINUX

// A MariaDB server on a socket of its own, with an empty data folder and no account checks, that the
// test can stop and continue.
class StoppableServer
{
public:
    StoppableServer()
    {
        if (!m_dir.isValid())
            throw std::runtime_error("no temporary folder");
        QDir(m_dir.path()).mkpath(QStringLiteral("data"));
        QDir(m_dir.path()).mkpath(QStringLiteral("tmp"));
        m_server.setProgram(QStringLiteral("mariadbd"));
        m_server.setArguments(
            {QStringLiteral("--no-defaults"), QStringLiteral("--user=root"),
             QStringLiteral("--datadir=") + path("data"), QStringLiteral("--tmpdir=") + path("tmp"),
             QStringLiteral("--socket=") + socket(), QStringLiteral("--skip-networking"),
             QStringLiteral("--skip-grant-tables"), QStringLiteral("--skip-log-bin"),
             QStringLiteral("--innodb-log-file-size=4M"), QStringLiteral("--innodb-buffer-pool-size=8M"),
             QStringLiteral("--character-set-server=utf8mb4"),
             QStringLiteral("--log-error=") + path("error.log")});
        m_server.setStandardOutputFile(QProcess::nullDevice());
        m_server.start();
        if (!m_server.waitForStarted())
            throw std::runtime_error("mariadbd did not start");
        const QDeadlineTimer deadline(60000);
        while (!client({QStringLiteral("-e"), QStringLiteral("SELECT 1")}).has_value()) {
            if (m_server.state() != QProcess::Running || deadline.hasExpired())
                throw std::runtime_error(
                    ("private server not ready: " + readBytes(path("error.log"))).toStdString());
            QTest::qWait(50);
        }
    }

    ~StoppableServer()
    {
        resume();
        m_server.terminate();
        if (!m_server.waitForFinished(30000))
            m_server.kill();
    }

    QString socket() const { return path("sock"); }

    // SIGSTOP takes hold of every thread a moment later: wait until the kernel reports it stopped.
    void stop()
    {
        signal(SIGSTOP);
        const QDeadlineTimer deadline(10000);
        while (state() != 'T') {
            if (deadline.hasExpired())
                throw std::runtime_error("private server did not stop");
            QTest::qWait(10);
        }
    }
    void resume() { signal(SIGCONT); }

    // Runs statements through the command-line client as root; returns the output rows.
    QStringList sql(const QString& db, const QString& text, const QByteArray& input = {})
    {
        QStringList args{QStringLiteral("--batch"), QStringLiteral("--skip-column-names")};
        if (!db.isEmpty())
            args << QStringLiteral("--database=") + db;
        if (!text.isEmpty())
            args << QStringLiteral("-e") << text;
        const auto out = client(args, input);
        if (!out)
            throw std::runtime_error(("private server refused: " + text).toStdString());
        return QString::fromUtf8(*out).split(u'\n', Qt::SkipEmptyParts);
    }

private:
    QString path(const char* name) const { return m_dir.filePath(QString::fromLatin1(name)); }

    // Only to the server itself: a pid of 0 would reach the whole process group.
    void signal(int number)
    {
        if (m_server.processId() > 0)
            ::kill(pid_t(m_server.processId()), number);
    }

    std::optional<QByteArray> client(QStringList args, const QByteArray& input = {})
    {
        QProcess p;
        args.prepend(QStringLiteral("--socket=") + socket());
        args.prepend(QStringLiteral("-uroot"));
        args.prepend(QStringLiteral("--no-defaults"));
        p.start(QStringLiteral("mariadb"), args);
        p.write(input);
        p.closeWriteChannel();
        if (!p.waitForFinished(30000) || p.exitCode() != 0)
            return std::nullopt;
        return p.readAllStandardOutput();
    }

    char state() const
    {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(m_server.processId()));
        if (!stat.open(QIODevice::ReadOnly))
            return '?';
        const QByteArray line = stat.readAll();
        const qsizetype close = line.lastIndexOf(')');
        return close < 0 || close + 2 >= line.size() ? '?' : line.at(close + 2);
    }

    QTemporaryDir m_dir;
    QProcess m_server;
};

#endif

} // namespace

class TestStalledErp : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void serverStopsDuringAPush();
};

void TestStalledErp::serverStopsDuringAPush()
{
#ifndef Q_OS_LINUX
    QSKIP("stops a server process with SIGSTOP");
#else
    StoppableServer erp;
    erp.sql({}, QStringLiteral("CREATE DATABASE pavora_erp"));
    erp.sql(QStringLiteral("pavora_erp"), {}, readBytes(fixturePath(QStringLiteral("erp.sql"))));
    const QList<Card> cards = numberedCards(6);
    erp.sql(QStringLiteral("pavora_erp"), insertCardsText(cards));
    erp.sql(QStringLiteral("pavora_erp"), QStringLiteral("INSERT INTO SENK (ALAN_ID) VALUES ('%1')")
                                              .arg(codes(cards).join(QStringLiteral("'),('"))));
    const auto queued = [&] {
        return erp.sql(QStringLiteral("pavora_erp"),
                       QStringLiteral("SELECT ALAN_ID FROM SENK ORDER BY ALAN_ID"));
    };

    SyncEnv env;
    env.data.erp.setConnectionString(erpOdbcConnectionString(testErpLogin()) +
                                     QStringLiteral(";SERVER=localhost;SOCKET=") + erp.socket());
    const int timeout = 2;
    env.data.erp.setTimeouts({.login = timeout, .statement = timeout});
    // The server stops while the third card is due: its web write goes through, its dequeue waits.
    env.host.onPump = [&](int pump) {
        if (pump == 3)
            erp.stop();
    };

    QElapsedTimer clock;
    clock.start();
    const QString lost = errorOf([&] { env.sync.runQueueCycle(); });
    const qint64 tick = clock.elapsed();
    QVERIFY2(lost.contains(QStringLiteral("Lost connection to server during query")), qPrintable(lost));
    QVERIFY2(tick < (timeout + 5) * 1000, qPrintable(QString::number(tick)));
    QVERIFY(!env.data.erp.isOpen());
    QVERIFY(!env.sync.runInProgress());
    QCOMPARE(webCodes(), codes(cards).mid(0, 3));

    // While it stays stopped, a tick waits no longer than the login time-out.
    env.host.onPump = nullptr;
    clock.restart();
    const QString refused = errorOf([&] { env.sync.runQueueCycle(); });
    QVERIFY2(refused.contains(QStringLiteral("handshake")), qPrintable(refused));
    QVERIFY2(clock.elapsed() < (timeout + 5) * 1000, qPrintable(QString::number(clock.elapsed())));

    // Running again: the next tick connects afresh and sends the rest; the third card is updated.
    erp.resume();
    env.sync.runQueueCycle();
    QCOMPARE(queued(), QStringList{});
    QCOMPARE(webCodes(), codes(cards));
    for (const Card& card : cards)
        QCOMPARE(webRows(card.kod), QList<QStringList>{card.webValues()});
#endif
}

QTEST_GUILESS_MAIN(TestStalledErp)
#include "test_stalled_erp.moc"
