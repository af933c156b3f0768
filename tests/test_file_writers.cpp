// The writers of whole files, the exports' line buffer and the settings file, when the file cannot be
// written to its end: the old file stays as it was, nothing half-written is left beside it, and the
// error says which file and why.
#include "errortext.h"
#include "linebuffer.h"
#include "profilefile.h"
#include "testsupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

using namespace pavora;

using Writer = std::function<void(const QString& path)>;
Q_DECLARE_METATYPE(Writer)

class TestFileWriters : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fileSizeLimitKeepsTheOldFile_data();
    void fileSizeLimitKeepsTheOldFile();
};

void TestFileWriters::fileSizeLimitKeepsTheOldFile_data()
{
    QTest::addColumn<Writer>("write");
    QTest::addColumn<QString>("error"); // %1 is the file's path

    // Both come to about 66,300 bytes, a little more than the limit lets through.
    QTest::newRow("export lines") << Writer([](const QString& path) {
        LineBuffer buffer;
        for (int i = 0; i < 1381; ++i)
            buffer.appendLine(
                QStringLiteral("%1 Çay bardağı ığdır şişesi, 12 adet").arg(i, 12, 10, QChar(u'0')));
        buffer.saveToFile(path);
    }) << QStringLiteral("Cannot write file \"%1\". File too large.");
    QTest::newRow("settings file") << Writer([](const QString& path) {
        writeProfileString(path, QStringLiteral("Ayarlar"), QStringLiteral("GorselYolu"),
                           QString(66300, u's'));
    }) << QStringLiteral("Unable to write to %1.");
}

void TestFileWriters::fileSizeLimitKeepsTheOldFile()
{
#ifndef Q_OS_UNIX
    QSKIP("limits the file size with setrlimit");
#else
    QFETCH(Writer, write);
    QFETCH(QString, error);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("OLD.TXT"));
    const QByteArray old = "[Ayarlar]\r\nGorselYolu=C:\\Resimler\r\n";
    test::writeBytes(path, old);

    QString shown;
    {
        test::FileSizeLimit limit(66000);
        try {
            write(path);
        } catch (const std::exception& e) {
            shown = errorBoxText(e);
        }
    }
    QCOMPARE(test::readBytes(path), old);
    QCOMPARE(shown, error.arg(path));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"OLD.TXT"});
#endif
}

QTEST_GUILESS_MAIN(TestFileWriters)
#include "test_file_writers.moc"
