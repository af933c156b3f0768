// The agent's health on the whole application: the history file fed by the main window and the error
// box, and the tray's tooltip and icon across a failure and its recovery.
#include "history.h"
#include "shellfixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSystemTrayIcon>
#include <QToolButton>

using namespace pavora;
using namespace pavora::test;

namespace {

// The entries of today's history file beside the shell's settings file, without their time stamps.
QStringList historyEntries(const Shell& shell)
{
    const History h(History::folderFor(shell.iniPath));
    QFile file(h.filePath(QDate::currentDate()));
    if (!file.open(QIODevice::ReadOnly))
        return {QStringLiteral("<no file>")};
    QStringList out;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts))
        out << line.section(u' ', 2); // after the date and the time
    return out;
}

QImage trayImage(const TMenuler1& w)
{
    return w.TrayIcon1->icon().pixmap(32).toImage();
}

QString queued()
{
    return scalar(erpDatabase(), QStringLiteral("SELECT COUNT(*) FROM SENK"));
}

} // namespace

class TestHealth : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void historyOfACycleAnErrorAndABalloon();
    void unwritableHistoryLetsTheSyncGoOn();
    void trayAcrossFailureAndRecovery();
    void failedCommandStandsUntilItSucceeds();
};

void TestHealth::init()
{
    seedStockCards();
    resetWeb();
}

void TestHealth::historyOfACycleAnErrorAndABalloon()
{
    Shell shell;
    shell.w().SpeedButton2->click();
    exec(erpDatabase(), QStringLiteral("INSERT INTO SENK (ALAN_ID) VALUES ('A1')"));
    shell.w().Timer1Timer();
    QCOMPARE(queued(), QStringLiteral("0"));
    {
        AccountOutage outage(QStringLiteral("web"));
        exec(erpDatabase(), QStringLiteral("INSERT INTO SENK (ALAN_ID) VALUES ('A2')"));
        shell.w().Timer1Timer();
    }
    QCOMPARE(shell.boxes.size(), 1);

    const QStringList entries = historyEntries(shell);
    const QStringList expected = {
        QStringLiteral("log MSSQL Ok."),
        QStringLiteral("status SQL Bağlandı"),
        QStringLiteral("log SQL Server Ok."),
        QStringLiteral("balloon SQL Bağlandı"),
        QStringLiteral("log 1 Ürün."),
        QStringLiteral("status B2B Bağlandı"),
        QStringLiteral("log B2B Server başladı"),
        QStringLiteral("balloon B2B Server Bağlandı"),
        QStringLiteral("log Ürünler Gönderiliyor."),
        QStringLiteral("log Ürün Gönderimi Bitti."),
        QStringLiteral("balloon 1 Ürün Güncellendi!"),
        QStringLiteral("status B2B Güncelleme OK!"),
        QStringLiteral("log B2B Server Ok."),
        QStringLiteral("log 1 Ürün."),
        QStringLiteral("error ") + shell.boxes[0],
    };
    QCOMPARE(entries.mid(0, expected.size()), expected);
}

void TestHealth::unwritableHistoryLetsTheSyncGoOn()
{
    Shell shell;
    // A plain file where the Log folder belongs: not even root can write the history.
    QFile blocker(History::folderFor(shell.iniPath));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    shell.w().SpeedButton2->click();
    exec(erpDatabase(), QStringLiteral("INSERT INTO SENK (ALAN_ID) VALUES ('A1'), ('A3')"));
    shell.w().Timer1Timer();
    QCOMPARE(queued(), QStringLiteral("0"));
    QCOMPARE(scalar(webDatabase(), QStringLiteral("SELECT COUNT(*) FROM StokKarti")), QStringLiteral("2"));
    QCOMPARE(shell.boxes, QStringList());
    const QStringList reports = shell.w().logLines().filter(QStringLiteral("Geçmiş dosyası yazılamıyor"));
    QCOMPARE(reports.size(), 1);
}

void TestHealth::trayAcrossFailureAndRecovery()
{
    Shell shell;
    TMenuler1& w = shell.w();
    QDateTime now(QDate(2026, 3, 9), QTime(14, 0, 0));
    w.setClock([&] { return now; });
    const QImage normal = trayImage(w);
    const QString base = QStringLiteral("Pavora - Dentra");
    QCOMPARE(w.TrayIcon1->toolTip(), base);

    w.SpeedButton2->click();
    w.Timer1Timer(); // an empty queue is a cycle that went through
    const QString synced = base + QStringLiteral("\nSon eşitleme: 14:00:00");
    QCOMPARE(w.TrayIcon1->toolTip(), synced);

    exec(erpDatabase(), QStringLiteral("INSERT INTO SENK (ALAN_ID) VALUES ('A1')"));
    {
        AccountOutage outage(QStringLiteral("web"));
        const int requests = w.balloonRequests();
        // A failing tick every minute from 14:01: ten minutes of failure are reached at 14:11.
        for (int minute = 1; minute <= 13; ++minute) {
            now = now.addSecs(60);
            w.Timer1Timer();
            // The error follows, shortened where the system's tooltip would cut it.
            QVERIFY2(w.TrayIcon1->toolTip().startsWith(synced + u'\n' + shell.boxes.last().left(20)),
                     qPrintable(w.TrayIcon1->toolTip()));
            QVERIFY(trayImage(w) != normal);
            QCOMPARE(w.balloonRequests() - requests, minute < 11 ? 0 : 1);
        }
        QVERIFY2(shell.boxes.last().contains(QStringLiteral("locked")), qPrintable(shell.boxes.last()));
        QCOMPARE(w.balloonText(), QStringLiteral("Eşitleme 10 dakikadır yapılamıyor: ") + shell.boxes.last());
    }
    now = now.addSecs(60);
    w.Timer1Timer();
    QCOMPARE(queued(), QStringLiteral("0"));
    QCOMPARE(w.TrayIcon1->toolTip(), base + QStringLiteral("\nSon eşitleme: 14:14:00"));
    QCOMPARE(trayImage(w), normal);
    // The specified tooltip and balloons are otherwise untouched.
    QCOMPARE(w.balloonText(), QStringLiteral("1 Ürün Güncellendi!"));
}

void TestHealth::failedCommandStandsUntilItSucceeds()
{
    Shell shell;
    TMenuler1& w = shell.w();
    const QImage normal = trayImage(w);
    {
        AccountOutage outage(QStringLiteral("erp"));
        w.SpeedButton2->click();
    }
    QCOMPARE(shell.boxes.size(), 1);
    QVERIFY2(w.TrayIcon1->toolTip().startsWith(QStringLiteral("Pavora - Dentra\n") + shell.boxes[0].left(20)),
             qPrintable(w.TrayIcon1->toolTip()));
    QVERIFY(trayImage(w) != normal);
    w.setAboutHandler([](const QString&, const QString&) {});
    w.Hakknda1->trigger(); // another command's success leaves the failure standing
    QVERIFY(trayImage(w) != normal);
    w.SpeedButton2->click();
    QCOMPARE(w.SpeedButton2->text(), QStringLiteral("Bağlandı"));
    QCOMPARE(w.TrayIcon1->toolTip(), QStringLiteral("Pavora - Dentra"));
    QCOMPARE(trayImage(w), normal);
}

QTEST_MAIN(TestHealth)
#include "test_health.moc"
