// The product pictures in the main window: a picture dropped into the folder goes up with the next
// Timer1 tick, a pushed card's pictures go again, and a fault reaches the error box.
#include "ftpservers.h"
#include "picturestate.h"
#include "shellfixture.h"

#include "toggleswitch.h"
#include <QDir>

#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QToolButton>

using namespace pavora;
using namespace pavora::test;

namespace {

// The test INI plus the picture settings: the plain test server with a folder of the test's
// choice, the test user, a password (the right one unless given), and the local picture folder.
IniValues pictureIni(const QString& folder, const QString& serverFolder,
                     const QString& password = ftpPassword())
{
    IniValues ini = testIni();
    ini << qMakePair(QStringLiteral("FTPSunucu"),
                     QStringLiteral("ftp://127.0.0.1:%1/%2").arg(plainFtpPort(), serverFolder))
        << qMakePair(QStringLiteral("FTPKull"), ftpUser()) << qMakePair(QStringLiteral("FTPPass"), password)
        << qMakePair(QStringLiteral("GorselYolu"), folder);
    return ini;
}

// Counts exact repeats of one log line, so the test can see whether a later tick sent again.
int countOf(const QStringList& lines, const QString& line)
{
    return int(lines.count(line));
}

} // namespace

class TestPicturesShell : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void droppedPictureGoesUpWithinOneTick();
    void faultGoesToTheErrorBox();
};

// Qt runs init before each test function, so both tests start from freshly seeded stock cards and
// reset web data.
void TestPicturesShell::init()
{
    seedStockCards();
    resetWeb();
}

void TestPicturesShell::droppedPictureGoesUpWithinOneTick()
{
    QTemporaryDir pictures;
    const QString server = QDir(plainFtpRoot()).filePath(QStringLiteral("shell"));
    QDir(server).removeRecursively();
    Shell shell(pictureIni(pictures.path(), QStringLiteral("shell")));
    TMenuler1& w = shell.w();
    QSignalSpy passes(&w.pictures(), &PictureSync::passFinished);
    w.SpeedButton2->click(); // connect; the switch comes on with the web connection's first opening
    w.ToggleSwitch1->setChecked(true);
    QVERIFY(w.Timer1->isActive());

    const QString statePath = PictureState::pathFor(shell.iniPath);
    // Calling the timer's slot directly runs one tick at once instead of waiting for the timer
    // interval.
    w.Timer1Timer();
    QVERIFY(passes.wait(20000));
    QVERIFY(!w.logLines().contains(QStringLiteral("0 Görsel gönderildi."))); // nothing to send, nothing said

    // Written with an upper-case extension, it must arrive under the lower-case name A1.jpg.
    writeBytes(QDir(pictures.path()).filePath(QStringLiteral("A1.JPG")), "dropped");
    w.Timer1Timer();
    QVERIFY(passes.wait(20000));
    QCOMPARE(readBytes(QDir(server).filePath(QStringLiteral("A1.jpg"))), QByteArray("dropped"));
    QCOMPARE(w.logLines().first(), QStringLiteral("1 Görsel gönderildi."));
    QCOMPARE(w.statusText(), QStringLiteral("1 Görsel gönderildi."));
    QVERIFY(QFile::exists(statePath));

    // Unchanged: nothing goes. Then the card is pushed by the cycle, and its picture goes again.
    w.Timer1Timer();
    QVERIFY(passes.wait(20000));
    QCOMPARE(countOf(w.logLines(), QStringLiteral("1 Görsel gönderildi.")), 1);
    exec(erpDatabase(), QStringLiteral("INSERT INTO SENK (ALAN_ID) VALUES ('A1')"));
    w.Timer1Timer();
    QVERIFY(passes.wait(20000));
    QCOMPARE(scalar(erpDatabase(), QStringLiteral("SELECT COUNT(*) FROM SENK")), QStringLiteral("0"));
    w.Timer1Timer();
    QVERIFY(passes.wait(20000));
    QCOMPARE(countOf(w.logLines(), QStringLiteral("1 Görsel gönderildi.")), 2);
    // No error box was shown across all these ticks.
    QCOMPARE(shell.boxes, QStringList());
}

void TestPicturesShell::faultGoesToTheErrorBox()
{
    QTemporaryDir pictures;
    writeBytes(QDir(pictures.path()).filePath(QStringLiteral("A2.png")), "refused");
    // A wrong password makes the login fail, so the pass cannot upload A2.png and its error goes
    // to exactly one box.
    Shell shell(pictureIni(pictures.path(), QStringLiteral("refused"), QStringLiteral("wrong")));
    TMenuler1& w = shell.w();
    QSignalSpy passes(&w.pictures(), &PictureSync::passFinished);
    w.SpeedButton2->click();
    w.Timer1Timer();
    QVERIFY(passes.wait(20000));
    QCOMPARE(shell.boxes.size(), 1);
    QVERIFY2(shell.boxes.first().contains(QLatin1String("A2.png")), qPrintable(shell.boxes.first()));
    QVERIFY(!QFile::exists(QDir(plainFtpRoot()).filePath(QStringLiteral("refused/A2.png"))));
}

QTEST_MAIN(TestPicturesShell)
#include "test_pictures_shell.moc"
