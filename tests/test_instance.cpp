// The one-instance lock on its own: one holder per settings file, two folders side by side, a lock left
// by a dead process or naming this very process, and the hand-over to the holder.
#include "singleinstance.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace pavora;

class TestInstance : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void oneHolderPerSettingsFile_data();
    void oneHolderPerSettingsFile();
    void showRequestReachesTheHolderOnce();
    void handOver_data();
    void handOver();
};

namespace {

// A lock file as QLockFile writes it, but with no process holding it: what a killed agent leaves. It
// names `pid`, or this process when `pid` is 0.
bool writeOrphanLock(const QString& path, qint64 pid = 0)
{
    QByteArray content;
    {
        QLockFile live(path);
        if (!live.tryLock(0))
            return false;
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return false;
        content = f.readAll();
    }
    if (QFile::exists(path))
        return false;
    if (pid != 0)
        content = QByteArray::number(pid) + content.mid(content.indexOf('\n'));
    QFile lock(path);
    return lock.open(QIODevice::WriteOnly) && lock.write(content) == content.size();
}

} // namespace

void TestInstance::oneHolderPerSettingsFile_data()
{
    QTest::addColumn<QString>("second"); // the second start's settings file, relative to the folder
    QTest::addColumn<QString>("holder"); // "live" (in this process), "dead" or "self" (an orphan lock)
    QTest::addColumn<bool>("secondHolds");
    QTest::addColumn<bool>("noted"); // the history is told that a lock was taken over
    QTest::newRow("same file") << "a/Pavora.INI"
                               << "live" << false << false;
    QTest::newRow("same file, other spelling") << "a/../a/./Pavora.INI"
                                               << "live" << false << false;
    QTest::newRow("another folder") << "b/Pavora.INI"
                                    << "live" << true << false;
    QTest::newRow("lock of a killed process") << "a/Pavora.INI"
                                              << "dead" << true << false;
    // A killed run whose PID this start got again (Wine's first program of a session, always).
    QTest::newRow("lock naming this very process") << "a/Pavora.INI"
                                                   << "self" << true << true;
}

void TestInstance::oneHolderPerSettingsFile()
{
    QFETCH(QString, second);
    QFETCH(QString, holder);
    QFETCH(bool, secondHolds);
    QFETCH(bool, noted);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("a")));
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("b")));
    const QString first = dir.filePath(QStringLiteral("a/Pavora.INI"));

    std::unique_ptr<SingleInstance> live;
    if (holder == u"dead") {
        QProcess gone;
        // A process that ends at once, on every platform: this test program listing its functions.
        gone.start(QCoreApplication::applicationFilePath(), {QStringLiteral("-functions")});
        QVERIFY(gone.waitForStarted(10000));
        const qint64 deadPid = gone.processId();
        QVERIFY(gone.waitForFinished(10000));
        QVERIFY(writeOrphanLock(SingleInstance::lockPathFor(first), deadPid));
    } else if (holder == u"self") {
        QVERIFY(writeOrphanLock(SingleInstance::lockPathFor(first)));
    } else {
        live = std::make_unique<SingleInstance>(first);
        QVERIFY(live->acquire());
    }
    SingleInstance next(dir.filePath(second));
    QCOMPARE(next.acquire(), secondHolds);
    QCOMPARE(!next.problem().isEmpty(), noted);
}

void TestInstance::showRequestReachesTheHolderOnce()
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("Pavora.INI"));
    SingleInstance second(ini);
    second.requestShow(); // left over from before the holder started: not for it
    SingleInstance holder(ini);
    QVERIFY(holder.acquire());
    holder.watch();
    QSignalSpy shown(&holder, &SingleInstance::showRequested);
    holder.checkRequest();
    QCOMPARE(shown.size(), 0);

    QVERIFY(!second.acquire());
    second.requestShow();
    holder.checkRequest();
    holder.checkRequest();
    QCOMPARE(shown.size(), 1);
    QVERIFY(!QFile::exists(holder.requestPath()));
}

void TestInstance::handOver_data()
{
    QTest::addColumn<QString>("holder"); // "answers", "silent" (holds, never looks), "none" (orphan lock),
                                         // "unwritable" (the request's path is a folder)
    QTest::addColumn<int>("expected");
    QTest::addColumn<bool>("secondHolds");
    using H = SingleInstance::HandOver;
    QTest::newRow("holder takes the request") << "answers" << int(H::Shown) << false;
    QTest::newRow("silent live holder") << "silent" << int(H::Failed) << false;
    QTest::newRow("lock nobody holds") << "none" << int(H::TakenOver) << true;
    QTest::newRow("request cannot be written") << "unwritable" << int(H::Failed) << false;
}

void TestInstance::handOver()
{
    QFETCH(QString, holder);
    QFETCH(int, expected);
    QFETCH(bool, secondHolds);
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("Pavora.INI"));
    std::unique_ptr<SingleInstance> first;
    if (holder == u"none") {
        QVERIFY(writeOrphanLock(SingleInstance::lockPathFor(ini)));
    } else {
        first = std::make_unique<SingleInstance>(ini);
        QVERIFY(first->acquire());
        if (holder == u"answers")
            first->watch();
        if (holder == u"unwritable")
            QVERIFY(QDir().mkpath(first->requestPath()));
    }
    int shown = 0;
    if (first)
        connect(first.get(), &SingleInstance::showRequested, this, [&] { ++shown; });

    SingleInstance second(ini);
    const auto result = second.handOver(holder == u"answers" ? 10000 : 300);
    QCOMPARE(int(result), expected);
    QCOMPARE(shown, holder == u"answers" ? 1 : 0);
    // Said when it failed or took over; and never a request left for whoever holds the lock next.
    QCOMPARE(second.problem().isEmpty(), result == SingleInstance::HandOver::Shown);
    if (holder != u"unwritable")
        QVERIFY(!QFile::exists(second.requestPath()));
    // Whoever holds the lock now keeps it: the second start only when it took it over.
    SingleInstance third(ini);
    QCOMPARE(third.acquire(), false);
    first.reset();
    QCOMPARE(SingleInstance(ini).acquire(), !secondHolds);
}

QTEST_GUILESS_MAIN(TestInstance)
#include "test_instance.moc"
