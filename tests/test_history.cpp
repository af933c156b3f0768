// The history file on its own: the line format and kinds, the daily files, the retention at start and a
// folder that cannot be written.
#include "history.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace pavora;

namespace {

QStringList linesOf(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {QStringLiteral("<no file>")};
    QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

void touch(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
}

} // namespace

class TestHistory : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void linesAndKinds();
    void oneFilePerDay();
    void retention_data();
    void retention();
    void unwritableFolderReportsOnce();
};

void TestHistory::linesAndKinds()
{
    QTemporaryDir dir;
    const QDateTime at(QDate(2026, 3, 9), QTime(14, 32, 5, 17));
    History history(History::folderFor(dir.filePath(QStringLiteral("Pavora.INI"))), [&] { return at; });
    QCOMPARE(history.folder(), dir.filePath(QStringLiteral("Log")));

    history.record(History::Kind::Log, QStringLiteral("3 Ürün."));
    history.record(History::Kind::Status, QStringLiteral("B2B Güncelleme OK!"));
    history.record(History::Kind::Balloon, QStringLiteral("3 Ürün Güncellendi!"));
    history.record(History::Kind::Error, QStringLiteral("Table 'x' doesn't exist\r\nsecond line\nthird"));
    history.record(History::Kind::Note, QString());

    QCOMPARE(
        linesOf(dir.filePath(QStringLiteral("Log/Pavora-2026-03-09.log"))),
        (QStringList{
            QStringLiteral("2026-03-09 14:32:05.017 log 3 Ürün."),
            QStringLiteral("2026-03-09 14:32:05.017 status B2B Güncelleme OK!"),
            QStringLiteral("2026-03-09 14:32:05.017 balloon 3 Ürün Güncellendi!"),
            QStringLiteral("2026-03-09 14:32:05.017 error Table 'x' doesn't exist\\nsecond line\\nthird"),
            QStringLiteral("2026-03-09 14:32:05.017 note "),
        }));
}

void TestHistory::oneFilePerDay()
{
    QTemporaryDir dir;
    QDateTime at(QDate(2026, 3, 9), QTime(23, 59, 59, 999));
    History history(dir.path(), [&] { return at; });
    history.record(History::Kind::Log, QStringLiteral("a"));
    at = at.addMSecs(1);
    history.record(History::Kind::Log, QStringLiteral("b"));
    // A second writer, as after a restart, appends to the day's file.
    History again(dir.path(), [&] { return at; });
    again.record(History::Kind::Log, QStringLiteral("c"));

    QCOMPARE(linesOf(dir.filePath(QStringLiteral("Pavora-2026-03-09.log"))),
             QStringList{QStringLiteral("2026-03-09 23:59:59.999 log a")});
    QCOMPARE(linesOf(dir.filePath(QStringLiteral("Pavora-2026-03-10.log"))),
             (QStringList{QStringLiteral("2026-03-10 00:00:00.000 log b"),
                          QStringLiteral("2026-03-10 00:00:00.000 log c")}));
}

void TestHistory::retention_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("kept");
    // Today is 2026-03-31.
    QTest::newRow("today") << "Pavora-2026-03-31.log" << true;
    QTest::newRow("30 days ago") << "Pavora-2026-03-01.log" << true;
    QTest::newRow("31 days ago") << "Pavora-2026-02-28.log" << false;
    QTest::newRow("a year ago") << "Pavora-2025-03-31.log" << false;
    QTest::newRow("not a day") << "Pavora-notes.log" << true;
    QTest::newRow("another program's") << "Other-2020-01-01.log" << true;
}

void TestHistory::retention()
{
    QFETCH(QString, file);
    QFETCH(bool, kept);
    QTemporaryDir dir;
    touch(dir.filePath(file));
    History history(dir.path(), [] { return QDateTime(QDate(2026, 3, 31), QTime(8, 0)); });
    QCOMPARE(history.removeExpired(), kept ? 0 : 1);
    QCOMPARE(QFile::exists(dir.filePath(file)), kept);
}

void TestHistory::unwritableFolderReportsOnce()
{
    // A plain file where the folder should be: nobody can write there, not even root.
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("Log"));
    touch(folder);
    QStringList reports;
    History history(folder);
    history.setFailureReport([&](const QString& text) {
        reports << text;
        // The report usually comes back as a log line: it must not report itself again.
        history.record(History::Kind::Log, text);
    });
    for (int i = 0; i < 3; ++i)
        history.record(History::Kind::Log, QStringLiteral("satır"));
    QCOMPARE(reports.size(), 1);
    QVERIFY2(reports[0].startsWith(QStringLiteral("Geçmiş dosyası yazılamıyor")), qPrintable(reports[0]));
    QVERIFY(history.failing());

    // Once the folder can be made, writing resumes by itself, and first says what the gap lost: the
    // three lines and the report that came back as a log line.
    QVERIFY(QFile::remove(folder));
    history.record(History::Kind::Log, QStringLiteral("yine"));
    QVERIFY(!history.failing());
    const QStringList lines = linesOf(history.filePath(QDate::currentDate()));
    QCOMPARE(lines.size(), 2);
    QVERIFY2(lines[0].endsWith(QStringLiteral(" note ") + History::lostText(4)), qPrintable(lines[0]));
    QVERIFY2(lines[1].endsWith(QStringLiteral(" log yine")), qPrintable(lines[1]));

    // The count starts again: the next entry is written alone.
    history.record(History::Kind::Log, QStringLiteral("son"));
    QCOMPARE(linesOf(history.filePath(QDate::currentDate())).size(), 3);
}

QTEST_GUILESS_MAIN(TestHistory)
#include "test_history.moc"
