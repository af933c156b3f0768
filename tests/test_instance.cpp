// The one-instance lock on its own: one holder per settings file, two folders side by side, a lock left
// by a dead process, and the request to show the window.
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
};

void TestInstance::oneHolderPerSettingsFile_data()
{
    QTest::addColumn<QString>("second"); // the second start's settings file, relative to the folder
    QTest::addColumn<bool>("deadHolder");
    QTest::addColumn<bool>("secondHolds");
    QTest::newRow("same file") << "a/Pavora.INI" << false << false;
    QTest::newRow("same file, other spelling") << "a/../a/./Pavora.INI" << false << false;
    QTest::newRow("another folder") << "b/Pavora.INI" << false << true;
    QTest::newRow("lock of a killed process") << "a/Pavora.INI" << true << true;
}

void TestInstance::oneHolderPerSettingsFile()
{
    QFETCH(QString, second);
    QFETCH(bool, deadHolder);
    QFETCH(bool, secondHolds);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("a")));
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("b")));
    const QString first = dir.filePath(QStringLiteral("a/Pavora.INI"));

    std::unique_ptr<SingleInstance> holder;
    if (deadHolder) {
        // What a killed agent leaves behind: its lock file, naming a process that no longer runs. The
        // file is one QLockFile wrote, with the pid of a process that has ended.
        QProcess gone;
        // A process that ends at once, on every platform: this test program listing its functions.
        gone.start(QCoreApplication::applicationFilePath(), {QStringLiteral("-functions")});
        QVERIFY(gone.waitForStarted(10000));
        const qint64 deadPid = gone.processId();
        QVERIFY(gone.waitForFinished(10000));
        const QString path = SingleInstance::lockPathFor(first);
        QByteArray content;
        {
            QLockFile live(path);
            QVERIFY(live.tryLock(0));
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadOnly));
            content = f.readAll();
        }
        QVERIFY(!QFile::exists(path));
        content = QByteArray::number(deadPid) + content.mid(content.indexOf('\n'));
        QFile lock(path);
        QVERIFY(lock.open(QIODevice::WriteOnly));
        lock.write(content);
        lock.close();
    } else {
        holder = std::make_unique<SingleInstance>(first);
        QVERIFY(holder->acquire());
    }
    SingleInstance next(dir.filePath(second));
    QCOMPARE(next.acquire(), secondHolds);
    QCOMPARE(next.problem(), QString());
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

QTEST_GUILESS_MAIN(TestInstance)
#include "test_instance.moc"
