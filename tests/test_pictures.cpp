// The product pictures: which files are pictures, where they go, and the uploads against the private
// FTP servers of scripts/test (plain, and explicit TLS required), through PicturePass and PictureSync.
#include "error.h"
#include "ftpservers.h"
#include "ftptarget.h"
#include "ftpuploader.h"
#include "picturefolder.h"
#include "picturepass.h"
#include "picturestate.h"
#include "picturesync.h"
#include "testsupport.h"

#include <QDateTime>
#include <QDir>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace pavora;
using namespace pavora::test;

namespace {

// Gives content of the given size that differs on every call, so a read-back from the server can
// only match bytes this run sent. It fills size/4 32-bit words: 20000 bytes take 5000 words. Every
// size passed in this file is a multiple of four, so every byte gets written.
QByteArray randomBytes(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(bytes.data()), size / 4);
    return bytes;
}

// A file of the picture folder, with a modification time of its own (seconds after a fixed moment),
// so that a rewrite within the same second still shows as a change.
void putPicture(const QString& folder, const QString& name, const QByteArray& bytes, int second = 0)
{
    const QString path = QDir(folder).filePath(name);
    writeBytes(path, bytes);
    // The file is opened again after writing because setFileTime works on an open file. Opening it
    // ReadWrite leaves its content as written.
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    // Times are set in UTC, so they do not depend on the local zone. With second = 5 the time
    // lands five seconds after the default. That is how a rewrite of the same size, such as "eno"
    // over "one", still counts as changed.
    QVERIFY(file.setFileTime(QDateTime::fromSecsSinceEpoch(1'800'000'000 + second, Qt::UTC),
                             QFileDevice::FileModificationTime));
}

// A folder of the server's root of its own for each case, so cases see only their own uploads.
QString serverFolder(const QString& root, const QString& name)
{
    return QDir(root).filePath(name);
}

// Upload options for one pass: the authority file that TLS certificates are checked against, the
// number of parallel connections, and timeouts. The plain-server cases pass an empty authority
// path. The default of 4 connections is lowered to 3 where logins are counted.
UploadOptions withCa(const QString& ca, int parallel = 4)
{
    UploadOptions options;
    options.caFile = ca;
    options.parallel = parallel;
    options.connectTimeoutSeconds = 10;
    options.stallSeconds = 20;
    return options;
}

QString plainTarget(const QString& path)
{
    return QStringLiteral("ftp://127.0.0.1:%1/%2").arg(plainFtpPort(), path);
}

// Reads the plain server's log from a byte offset taken with logSize before a pass, so the counts
// cover only that pass's commands. It returns an empty string when the log cannot be opened or the
// offset cannot be reached.
QString logSince(qint64 offset)
{
    QFile log(plainFtpLog());
    if (!log.open(QIODevice::ReadOnly) || !log.seek(offset))
        return QString();
    return QString::fromUtf8(log.readAll());
}

qint64 logSize()
{
    // This is the byte offset for logSince. QFileInfo reports 0 for a log that does not exist yet.
    return QFileInfo(plainFtpLog()).size();
}

} // namespace

class TestPictures : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void names_data();
    void names();
    void scanLeavesOtherFilesAlone();
    void targets_data();
    void targets();
    void security_data();
    void security();
    void temporaryNameAndOneLoginPerConnection();
    void serverKilledMidUpload();
    void unreachableServerCostsOneAttempt();
    void changedGoesAgainUnchangedDoesNot();
    void emptyFolderTouchesNothing();
    void tickUploadsOffTheCallersThread();
};

// Columns: a local file name, whether it counts as a picture, its name on the server, a card code,
// and whether the file belongs to that card. The rows show the rules. The extensions jpg, jpeg,
// png, gif and webp are accepted in any case, and the server name keeps the base but lower-cases
// the extension. A file belongs to a card when its base equals the code, ignoring case, or is the
// code followed by _N.
void TestPictures::names_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<bool>("picture");
    QTest::addColumn<QString>("remote");
    QTest::addColumn<QString>("kod");
    QTest::addColumn<bool>("ofCard");
    QTest::newRow("jpg") << "A1.jpg" << true << "A1.jpg"
                         << "A1" << true;
    QTest::newRow("upper-case extension") << "A1.JPG" << true << "A1.jpg"
                                          << "A1" << true;
    QTest::newRow("second picture, jpeg") << "A1_2.Jpeg" << true << "A1_2.jpeg"
                                          << "A1" << true;
    QTest::newRow("tenth picture, webp") << "A1_10.webp" << true << "A1_10.webp"
                                         << "A1" << true;
    QTest::newRow("gif, code in other case") << "a1.GIF" << true << "a1.gif"
                                             << "A1" << true;
    QTest::newRow("png, Turkish code") << "Çay_2.PNG" << true << "Çay_2.png"
                                       << "Çay" << true;
    // Only numbers from 2 up mark a further picture of a card, so A1_1 is a picture but not one of
    // card A1.
    QTest::newRow("_1 is no further picture") << "A1_1.jpg" << true << "A1_1.jpg"
                                              << "A1" << false;
    QTest::newRow("_02 is no further picture") << "A1_02.jpg" << true << "A1_02.jpg"
                                               << "A1" << false;
    // Matching the code as a prefix is not enough: A10 is another card.
    QTest::newRow("longer code") << "A10.jpg" << true << "A10.jpg"
                                 << "A1" << false;
    // An underscore followed by something other than a number is part of the code itself.
    QTest::newRow("code with underscore") << "A1_x.jpg" << true << "A1_x.jpg"
                                          << "A1_x" << true;
    QTest::newRow("dots in the name") << "A.1.png" << true << "A.1.png"
                                      << "A.1" << true;
    QTest::newRow("backup copy") << "A1.jpg.bak" << false << "A1.jpg.bak"
                                 << "A1" << false;
    QTest::newRow("tiff") << "A1.tiff" << false << "A1.tiff"
                          << "A1" << false;
    QTest::newRow("no extension") << "A1" << false << "A1"
                                  << "A1" << false;
    // With nothing before the extension, the code column is empty and the file is not a picture.
    QTest::newRow("extension only") << ".jpg" << false << ".jpg"
                                    << "" << false;
}

void TestPictures::names()
{
    QFETCH(QString, fileName);
    QFETCH(bool, picture);
    QFETCH(QString, remote);
    QFETCH(QString, kod);
    QFETCH(bool, ofCard);
    QCOMPARE(isPictureName(fileName), picture);
    // The server name is only checked for picture rows, so the remote column of refused rows is
    // never compared.
    if (picture)
        QCOMPARE(remotePictureName(fileName), remote);
    QCOMPARE(isPictureOfCard(fileName, kod), ofCard);
}

void TestPictures::scanLeavesOtherFilesAlone()
{
    QTemporaryDir dir;
    // The mix holds two pictures (B2.png, A1.JPG) and three other files (notes.txt, Thumbs.db, the
    // .bak copy); skipped must count exactly those three.
    for (const char* name : {"B2.png", "A1.JPG", "notes.txt", "Thumbs.db", "A1.jpg.bak"})
        writeBytes(dir.filePath(QString::fromUtf8(name)), "x");
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("alt.jpg"))); // a folder is no picture, nor counted
    const FolderScan scan = scanPictureFolder(dir.path());
    QCOMPARE(scan.skipped, 3);
    QCOMPARE(int(scan.pictures.size()), 2);
    // A1.JPG comes back first although B2.png was written first, and it keeps its local spelling
    // while remoteName lower-cases the extension.
    QCOMPARE(scan.pictures[0].fileName, QStringLiteral("A1.JPG"));
    QCOMPARE(scan.pictures[0].remoteName, QStringLiteral("A1.jpg"));
    QCOMPARE(scan.pictures[1].fileName, QStringLiteral("B2.png"));

    QVERIFY_THROWS_EXCEPTION(Error, scanPictureFolder(dir.filePath(QStringLiteral("missing"))));
    // The settings window's button picks a file: it stands for its folder.
    QCOMPARE(pictureFolder(dir.filePath(QStringLiteral("A1.JPG"))), QDir(dir.path()).absolutePath());
    // Blanks around the setting are trimmed, so the path followed by a space gives the path
    // itself.
    QCOMPARE(pictureFolder(dir.path() + u' '), dir.path());
}

void TestPictures::targets_data()
{
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("url"); // empty: refused
    QTest::addColumn<int>("security");
    const int tls = int(FtpTarget::Security::ExplicitTls);
    const int plain = int(FtpTarget::Security::Plain);
    const int implicit = int(FtpTarget::Security::ImplicitTls);
    QTest::newRow("host") << "shop.example"
                          << "ftp://shop.example/" << tls;
    QTest::newRow("host:port") << "shop.example:2121"
                               << "ftp://shop.example:2121/" << tls;
    QTest::newRow("host/path/") << " shop.example/httpdocs/resim/ "
                                << "ftp://shop.example/httpdocs/resim/" << tls;
    QTest::newRow("path with blank") << "shop.example/ürün resim"
                                     << "ftp://shop.example/%C3%BCr%C3%BCn%20resim/" << tls;
    QTest::newRow("ftp://") << "ftp://shop.example/resim"
                            << "ftp://shop.example/resim/" << plain;
    // The scheme is lower-cased, and the port is kept as written, even the default 21.
    QTest::newRow("FTP:// encoded path") << "FTP://shop.example:21/a%20b"
                                         << "ftp://shop.example:21/a%20b/" << plain;
    QTest::newRow("ftps://") << "ftps://shop.example"
                             << "ftps://shop.example/" << implicit;
    QTest::newRow("sftp:// refused") << "sftp://shop.example"
                                     << "" << 0;
    QTest::newRow("http:// refused") << "http://shop.example"
                                     << "" << 0;
    QTest::newRow("empty refused") << "  "
                                   << "" << 0;
    QTest::newRow("user in the URL refused") << "ftp://user:pw@shop.example"
                                             << "" << 0;
    QTest::newRow("no host refused") << "ftp:///resim"
                                     << "" << 0;
}

void TestPictures::targets()
{
    QFETCH(QString, server);
    QFETCH(QString, url);
    QFETCH(int, security);
    // An empty expected URL marks a setting that parseFtpTarget must reject by throwing Error.
    if (url.isEmpty()) {
        QVERIFY_THROWS_EXCEPTION(Error, parseFtpTarget(server));
        return;
    }
    const FtpTarget target = parseFtpTarget(server);
    QCOMPARE(target.folderUrl, url);
    QCOMPARE(int(target.security), security);
}

// The server column is a template: %1 takes the chosen server's port, and the last path segment
// names a folder of its own on that server. tlsServer picks the server that requires TLS. otherCa
// checks its certificate against an authority file that did not sign it.
void TestPictures::security_data()
{
    QTest::addColumn<QString>("server");
    QTest::addColumn<bool>("tlsServer");
    QTest::addColumn<bool>("otherCa");
    QTest::addColumn<bool>("arrives");
    // A certificate checked against an authority file is matched by its DNS name (localhost) on every
    // platform the agent runs on.
    QTest::newRow("bare host, TLS server") << "localhost:%1/sec1" << true << false << true;
    // A bare host means explicit TLS. Against a plain server the pass must fail rather than send
    // the password without TLS.
    QTest::newRow("bare host, plain server: no login in clear")
        << "localhost:%1/sec2" << false << false << false;
    QTest::newRow("bare host, certificate of another authority")
        << "localhost:%1/sec3" << true << true << false;
    QTest::newRow("ftp://, plain server") << "ftp://127.0.0.1:%1/sec4" << false << false << true;
    QTest::newRow("ftp://, server that requires TLS") << "ftp://127.0.0.1:%1/sec5" << true << false << false;
}

void TestPictures::security()
{
    QFETCH(QString, server);
    QFETCH(bool, tlsServer);
    QFETCH(bool, otherCa);
    QFETCH(bool, arrives);
    QTemporaryDir local, state;
    const QByteArray bytes = randomBytes(20000);
    putPicture(local.path(), QStringLiteral("S1.jpg"), bytes);
    // Takes the last segment of the template, for example "localhost:%1/sec1" gives "sec1".
    const QString folder = server.section(u'/', -1);
    const QString root = tlsServer ? tlsFtpRoot() : plainFtpRoot();
    // Clears what an earlier run left in that folder, so the read-back below reflects only this
    // run.
    QDir(serverFolder(root, folder)).removeRecursively();

    PicturePass pass(state.filePath(QStringLiteral("Pavora.GORSEL")),
                     withCa(otherCa ? otherCaFile() : tlsCaFile()));
    // The settings are server, user, password and local folder. The first empty list is the set of
    // pushed cards, and the callback answers false each time it is asked.
    const PassResult result = pass.run(
        {server.arg(tlsServer ? tlsFtpPort() : plainFtpPort()), ftpUser(), ftpPassword(), local.path()}, {},
        {}, [] { return false; });
    QCOMPARE(result.uploaded, arrives ? 1 : 0);
    QCOMPARE(result.error.isEmpty(), arrives);
    // When nothing should arrive, the test expects the "<no file>" text that readBytes gives for
    // the missing file.
    QCOMPARE(readBytes(QDir(serverFolder(root, folder)).filePath(QStringLiteral("S1.jpg"))),
             arrives ? bytes : QByteArray("<no file>"));
    if (!arrives)
        QVERIFY2(result.error.contains(QLatin1String("S1.jpg")), qPrintable(result.error));
}

void TestPictures::temporaryNameAndOneLoginPerConnection()
{
    QTemporaryDir local, state;
    const QString folder = serverFolder(plainFtpRoot(), QStringLiteral("rename"));
    QDir(folder).removeRecursively();
    QVERIFY(QDir().mkpath(folder));
    // An older picture of the same name is replaced.
    writeBytes(QDir(folder).filePath(QStringLiteral("P0.jpg")), "old");
    QList<QByteArray> contents;
    // Twelve pictures with upper-case .JPG and sizes from 30000 to 41000 bytes. With three
    // connections, each connection carries several files.
    for (int i = 0; i < 12; ++i) {
        contents << randomBytes(30000 + i * 1000);
        putPicture(local.path(), QStringLiteral("P%1.JPG").arg(i), contents.back());
    }
    const qint64 before = logSize();
    PicturePass pass(state.filePath(QStringLiteral("Pavora.GORSEL")), withCa(QString(), 3));
    const PassResult result =
        pass.run({plainTarget(QStringLiteral("rename")), ftpUser(), ftpPassword(), local.path()}, {}, {},
                 [] { return false; });
    QCOMPARE(result.error, QString());
    QCOMPARE(result.uploaded, 12);
    for (int i = 0; i < 12; ++i)
        QCOMPARE(readBytes(QDir(folder).filePath(QStringLiteral("P%1.jpg").arg(i))), contents[i]);
    // Exactly twelve files means the old P0.jpg was replaced rather than kept beside the new one,
    // and no .part file remains.
    QCOMPARE(QDir(folder).entryList(QDir::Files).size(), 12); // no temporary file left

    // Each file went up under its temporary name and was renamed on the server; three connections
    // logged in once each for all twelve.
    QString log;
    // Polls for up to five seconds until all twelve renames show, in case the server's log lags
    // behind the end of the pass.
    QTRY_VERIFY_WITH_TIMEOUT((log = logSince(before)).count(QLatin1String("RNTO ")) == 12, 5000);
    QCOMPARE(log.count(QLatin1String("STOR ")), 12);
    // Each STOR went to name.jpg.part and completed, and each RNTO onto the final name got reply
    // 250. So a picture appears under its own name only once it is whole.
    QCOMPARE(log.count(QRegularExpression(QStringLiteral("STOR \\S+/rename/P\\d+\\.jpg\\.part completed=1"))),
             12);
    QCOMPARE(log.count(QRegularExpression(QStringLiteral("RNTO \\S+/rename/P\\d+\\.jpg 250"))), 12);
    // Three connections for twelve files: more than three logins would mean a login per file
    // rather than per connection.
    QVERIFY2(log.count(QLatin1String("logged in")) <= 3, qPrintable(log));
}

void TestPictures::serverKilledMidUpload()
{
    QTemporaryDir local, state;
    const QString folder = serverFolder(plainFtpRoot(), QStringLiteral("killed"));
    QDir(folder).removeRecursively();
    QVERIFY(QDir().mkpath(folder));
    writeBytes(QDir(folder).filePath(QStringLiteral("K1.jpg")), "old");
    // A picture that already exists on the server as "old", so the test can check that a failed
    // transfer leaves that copy whole.
    const QByteArray bytes = randomBytes(400000);
    const PictureSettings settings{plainTarget(QStringLiteral("killed")), ftpUser(), ftpPassword(),
                                   local.path()};
    PicturePass pass(state.filePath(QStringLiteral("Pavora.GORSEL")), withCa(QString()));

    // A connection made before the server goes down: the retry must not trip over it.
    putPicture(local.path(), QStringLiteral("K0.jpg"), "small");
    QCOMPARE(pass.run(settings, {}, {}, [] { return false; }).uploaded, 1);
    putPicture(local.path(), QStringLiteral("K1.jpg"), bytes);

    writeBytes(plainFtpKillMarker(), "");
    const PassResult failed = pass.run(settings, {}, {}, [] { return false; });
    QVERIFY(!QFile::exists(plainFtpKillMarker())); // the server did end mid-upload
    QCOMPARE(failed.uploaded, 0);
    // The one changed picture, K1.jpg, is the only file to fail. K0.jpg is unchanged since the
    // first pass and is not sent again.
    QCOMPARE(failed.failed, 1);
    QVERIFY2(failed.error.contains(QLatin1String("K1.jpg")), qPrintable(failed.error));
    // The picture under its name is still the whole old one; only the temporary file may be partial.
    QCOMPARE(readBytes(QDir(folder).filePath(QStringLiteral("K1.jpg"))), QByteArray("old"));

    // The server is back within moments: a later pass sends the picture whole.
    // (QTRY evaluates its condition once more after it held: the count adds up what went.)
    int sent = 0;
    // Until the server is back, each pass adds 0. The sum reaching 1 and staying there shows that
    // the extra pass after success sent nothing again.
    QTRY_COMPARE_WITH_TIMEOUT(sent += pass.run(settings, {}, {}, [] { return false; }).uploaded, 1, 15000);
    QCOMPARE(readBytes(QDir(folder).filePath(QStringLiteral("K1.jpg"))), bytes);
    // The whole upload also removed the partial .part file left by the killed attempt.
    QVERIFY(!QFile::exists(QDir(folder).filePath(QStringLiteral("K1.jpg.part"))));
}

void TestPictures::unreachableServerCostsOneAttempt()
{
    QTemporaryDir local, state;
    for (int i = 0; i < 20; ++i)
        putPicture(local.path(), QStringLiteral("U%1.jpg").arg(i), "u");
    // Nothing listens on port 1: every connection is refused. One file reports it; the others wait for
    // the next pass instead of failing one by one.
    PicturePass pass(state.filePath(QStringLiteral("Pavora.GORSEL")), withCa(QString()));
    // Port 1 on the loopback address serves as a target that refuses every connection.
    const PassResult result =
        pass.run({QStringLiteral("ftp://127.0.0.1:1/u"), ftpUser(), ftpPassword(), local.path()}, {}, {},
                 [] { return false; });
    QCOMPARE(result.uploaded, 0);
    QCOMPARE(result.failed, 1);
    // The counts add up to the twenty files: 0 uploaded, 1 failed and reported, 19 left for the
    // next pass.
    QCOMPARE(result.left, 19);
    QVERIFY(!result.error.isEmpty());
}

void TestPictures::changedGoesAgainUnchangedDoesNot()
{
    QTemporaryDir local, state;
    const QString statePath = state.filePath(QStringLiteral("Pavora.GORSEL"));
    const QString folder = serverFolder(plainFtpRoot(), QStringLiteral("changes"));
    QDir(folder).removeRecursively();
    putPicture(local.path(), QStringLiteral("C1.jpg"), "one");
    putPicture(local.path(), QStringLiteral("C1_2.png"), "one, second");
    putPicture(local.path(), QStringLiteral("C2.gif"), "two");
    PictureSettings settings{plainTarget(QStringLiteral("changes")), ftpUser(), ftpPassword(), local.path()};
    const auto never = [] { return false; };
    {
        PicturePass pass(statePath, withCa(QString()));
        // The first pass sends all three pictures. The second sends none, because the state
        // records them as unchanged.
        QCOMPARE(pass.run(settings, {}, {}, never).uploaded, 3);
        QCOMPARE(pass.run(settings, {}, {}, never).uploaded, 0);

        // Changed after its upload: the size, or only the time.
        putPicture(local.path(), QStringLiteral("C2.gif"), "two, larger");
        // "eno" has the same three bytes' size as "one", so only the time set five seconds later
        // marks it as changed.
        putPicture(local.path(), QStringLiteral("C1.jpg"), "eno", 5);
        QCOMPARE(pass.run(settings, {}, {}, never).uploaded, 2);
        QCOMPARE(readBytes(QDir(folder).filePath(QStringLiteral("C2.gif"))), QByteArray("two, larger"));
        QCOMPARE(readBytes(QDir(folder).filePath(QStringLiteral("C1.jpg"))), QByteArray("eno"));

        // A pushed card's pictures go again, unchanged as they are; other cards' do not.
        QCOMPARE(pass.run(settings, {QStringLiteral("C1")}, {}, never).uploaded, 2);
    }
    // The state outlives the program: a new start sends nothing unchanged.
    QVERIFY(QFile::exists(statePath));
    // A new PicturePass reads the same state file, standing in for a restart.
    PicturePass again(statePath, withCa(QString()));
    QCOMPARE(again.run(settings, {}, {}, never).uploaded, 0);
    // Another folder on the server has none of them yet.
    settings.server = plainTarget(QStringLiteral("changes/other"));
    // The state is kept per server folder. The new target receives all three pictures, C2.gif now
    // in its larger version.
    QCOMPARE(again.run(settings, {}, {}, never).uploaded, 3);
    // Deleting a picture locally deletes nothing on the server.
    QVERIFY(QFile::remove(QDir(local.path()).filePath(QStringLiteral("C2.gif"))));
    // C2.gif is gone locally, and the other two are already recorded for this target, so nothing
    // goes.
    QCOMPARE(again.run(settings, {}, {}, never).uploaded, 0);
    QVERIFY(QFile::exists(QDir(folder).filePath(QStringLiteral("other/C2.gif"))));
}

void TestPictures::emptyFolderTouchesNothing()
{
    QTemporaryDir state;
    // The state file sits beside the INI file, under the name checked on the next line.
    const QString statePath = PictureState::pathFor(state.filePath(QStringLiteral("Pavora.INI")));
    QCOMPARE(QFileInfo(statePath).fileName(), QStringLiteral("Pavora.GORSEL"));
    PictureSync sync(statePath);
    QSignalSpy finished(&sync, &PictureSync::passFinished);
    // A picture folder of blanks counts as no folder. Neither a tick nor a pushed card may start
    // the thread or a pass.
    sync.tick({plainTarget(QStringLiteral("none")), ftpUser(), ftpPassword(), QStringLiteral("  ")});
    sync.cardsPushed({QStringLiteral("A1")});
    QVERIFY(!sync.threadStarted());
    QVERIFY(!sync.passRunning());
    // Lets any queued signal arrive before checking that no pass finished and no state file was
    // written.
    QCoreApplication::processEvents();
    QCOMPARE(finished.size(), 0);
    QVERIFY(!QFile::exists(statePath));
}

void TestPictures::tickUploadsOffTheCallersThread()
{
    QTemporaryDir local, state;
    const QString folder = serverFolder(plainFtpRoot(), QStringLiteral("ticks"));
    QDir(folder).removeRecursively();
    writeBytes(QDir(local.path()).filePath(QStringLiteral("T1.jpg")), "tick");
    // A file that is not a picture. It is skipped and reported in the pass's message, not
    // uploaded.
    writeBytes(QDir(local.path()).filePath(QStringLiteral("liste.xlsx")), "not a picture");
    const PictureSettings settings{plainTarget(QStringLiteral("ticks")), ftpUser(), ftpPassword(),
                                   local.path()};
    PictureSync sync(state.filePath(QStringLiteral("Pavora.GORSEL")), withCa(QString()));
    QSignalSpy finished(&sync, &PictureSync::passFinished);
    QSignalSpy progress(&sync, &PictureSync::progress);

    sync.tick(settings);
    // The pass runs right after tick returns, so the work happens off the calling thread.
    QVERIFY(sync.passRunning());
    sync.tick(settings); // while a pass runs, a tick starts none
    QVERIFY(finished.wait(20000));
    QCOMPARE(finished.size(), 1);
    // The first argument of passFinished is the PassResult. The second is the text about files
    // skipped in the picture folder.
    auto result = finished.at(0).at(0).value<PassResult>();
    QCOMPARE(result.uploaded, 1);
    QCOMPARE(result.error, QString());
    QCOMPARE(finished.at(0).at(1).toString(),
             QStringLiteral("Görsel klasöründe görsel olmayan 1 dosya atlandı."));
    // The last progress report's first argument is 1, matching the one picture sent.
    QCOMPARE(progress.last().at(0).toInt(), 1);
    QCOMPARE(readBytes(QDir(folder).filePath(QStringLiteral("T1.jpg"))), QByteArray("tick"));

    // The next tick: nothing new, and the skipped file is not named again.
    sync.tick(settings);
    QVERIFY(finished.wait(20000));
    result = finished.at(1).at(0).value<PassResult>();
    QCOMPARE(result.uploaded, 0);
    // The same non-picture file is still in the folder, yet this pass's message is empty.
    QCOMPARE(finished.at(1).at(1).toString(), QString());

    // After a stop no pass starts.
    sync.stop();
    writeBytes(QDir(local.path()).filePath(QStringLiteral("T2.jpg")), "late");
    sync.tick(settings);
    // T2.jpg is new, but after stop the tick starts no pass.
    QVERIFY(!sync.passRunning());
}

QTEST_GUILESS_MAIN(TestPictures)
#include "test_pictures.moc"
