/*
 * Tests the INI-style profile functions and the settings load and save built on them, against real
 * files in a temporary folder. Before each test function, init makes a fresh folder and a path for
 * Pavora.INI in it. Data-driven cases write the row's bytes there when "exists" is true, then call
 * readProfileString, writeProfileString, settingsFileWarning, loadSettings or saveSettings. They
 * compare either the text returned or the exact bytes left on disk. savedFile and the paired
 * Turkish constants supply the expected bytes for saves and for Windows-1254 conversion in both
 * directions.
 */
#include "profilefile.h"
#include "settings.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace pavora;

namespace {

// The file a save into a new file writes, for the first values.size() keys.
QByteArray savedFile(const QStringList& values)
{
    // A save into a new file starts with this header and ends every line in CRLF, whatever the
    // platform.
    QByteArray bytes = "[Ayarlar]\r\n";
    // Stops at the first key whose Setting index is past the end of values, so with keys listed in
    // index order, values.mid(0, 4) yields exactly the first four lines.
    for (const SettingKey& k : settingKeys()) {
        if (static_cast<int>(k.setting) >= values.size())
            break;
        // Uses writeName, not readName, so QoFirma appears as "QOFirma=…"; toLatin1 is enough
        // because callers pass ASCII values.
        bytes += (k.writeName + u'=' + values.at(static_cast<int>(k.setting))).toLatin1() + "\r\n";
    }
    return bytes;
}

// Letters that a Latin-1 file could not hold, so a wrong code page shows up as a mismatch.
const QString kTurkish = QString::fromUtf8("Şişe çay ığdır");
// The same in Windows-1254: Ş DE, ş FE, ç E7, ı FD, ğ F0.
const QByteArray kTurkish1254 = "\336i\376e \347ay \375\360d\375r";

} // namespace

// Qt Test runs each private slot as a test, calling init before every one and once per data row in
// data-driven tests.
class TestSettings : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // Path of the settings file; init only names it, so it is absent until a test writes it.
    QString m_path;

private Q_SLOTS:
    void init()
    {
        // Replacing the previous QTemporaryDir deletes it with its contents, so no row sees a file
        // left by an earlier one.
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_path = m_dir->filePath(QStringLiteral("Pavora.INI"));
    }

    void read_data()
    {
        QTest::addColumn<bool>("exists");
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");

        const QByteArray ayarlar = "[Ayarlar]\r\n";
        // With exists false the file column is ignored and nothing is written.
        QTest::newRow("no file") << false << QByteArray() << "SQLKull"
                                 << "dflt";
        QTest::newRow("no section") << true << QByteArray("[Other]\r\nSQLKull=x\r\n") << "SQLKull"
                                    << "dflt";
        QTest::newRow("no key") << true << ayarlar + "SQLPass=x\r\n"
                                << "SQLKull"
                                << "dflt";
        // An empty value is still a value: "" comes back, not "dflt".
        QTest::newRow("empty value is not the default") << true << ayarlar + "SQLKull=\r\n"
                                                        << "SQLKull"
                                                        << "";
        // Key names match without regard to letter case.
        QTest::newRow("key case") << true << ayarlar + "sqlkULL=sa2\r\n"
                                  << "SQLKull"
                                  << "sa2";
        // Section names match without regard to letter case too.
        QTest::newRow("section case") << true << QByteArray("[aYARLAR]\r\nSQLKull=sa2\r\n") << "SQLKull"
                                      << "sa2";
        // Read name and written name differ only in case, so either finds the same line.
        QTest::newRow("firm written QOFirma, read QoFirma") << true << ayarlar + "QOFirma=001\r\n"
                                                            << "QoFirma"
                                                            << "001";
        // Blanks around the name and the value are trimmed; the inner blank of "sa 2" stays.
        QTest::newRow("blanks around name and value") << true << ayarlar + "  SQLKull = sa 2 \r\n"
                                                      << "SQLKull"
                                                      << "sa 2";
        // A matching key under another section does not count, even when Ayarlar exists later in
        // the file.
        QTest::newRow("key of another section")
            << true << QByteArray("[Other]\r\nSQLKull=x\r\n[Ayarlar]\r\nA=1\r\n") << "SQLKull"
            << "dflt";
        // LF, CR and CRLF each end a line, and one file may mix them.
        QTest::newRow("LF line ends") << true << QByteArray("[Ayarlar]\nA=1\nSQLKull=lf\n") << "SQLKull"
                                      << "lf";
        QTest::newRow("CR line ends") << true << QByteArray("[Ayarlar]\rA=1\rSQLKull=cr\r") << "SQLKull"
                                      << "cr";
        QTest::newRow("mixed line ends")
            << true << QByteArray("[Other]\r\nX=1\r[Ayarlar]\nSQLKull=mix") << "SQLKull"
            << "mix";
        // Without a byte-order mark the bytes are decoded as Windows-1254.
        QTest::newRow("Windows-1254") << true << ayarlar + "SQLKull=" + kTurkish1254 + "\r\n"
                                      << "SQLKull" << kTurkish;
        // The UTF-8 byte-order mark switches decoding to UTF-8 and is not part of the first line.
        QTest::newRow("UTF-8 with byte-order mark")
            << true << "\xEF\xBB\xBF[Ayarlar]\r\nSQLKull=" + kTurkish.toUtf8() + "\r\n"
            << "SQLKull" << kTurkish;
        // Keys above any section header belong to no section, so the default comes back.
        QTest::newRow("keys without a section header") << true << QByteArray("SQLKull=x\r\n") << "SQLKull"
                                                       << "dflt";
        // Values are cut to 2047 characters: 3000 'x' read back as 2047.
        QTest::newRow("cut at 2047") << true << ayarlar + "SQLKull=" + QByteArray(3000, 'x') + "\r\n"
                                     << "SQLKull" << QString(2047, u'x');
    }
    void read()
    {
        QFETCH(bool, exists);
        QFETCH(QByteArray, file);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        if (exists)
            test::writeBytes(m_path, file);
        // A non-empty default tells a missing key apart from an empty value.
        const QString got = readProfileString(m_path, QStringLiteral("Ayarlar"), key, QStringLiteral("dflt"));
        QCOMPARE(got, expected);
        // Even an empty result is an empty string, not a null one.
        QCOMPARE(got.isNull(), false);
        QCOMPARE(QFile::exists(m_path), exists); // reading never creates the file
    }

    void write_data()
    {
        QTest::addColumn<bool>("exists");
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QByteArray>("after");

        // A missing file is created holding only the section and the key.
        QTest::newRow("new file") << false << QByteArray() << "QOFirma"
                                  << "001" << QByteArray("[Ayarlar]\r\nQOFirma=001\r\n");
        QTest::newRow("stored as Windows-1254")
            << false << QByteArray() << "SQLDB" << kTurkish << "[Ayarlar]\r\nSQLDB=" + kTurkish1254 + "\r\n";
        // € has a place in the code page and is stored as that byte, while 中 has none and becomes
        // '?'.
        QTest::newRow("missing in code page")
            << false << QByteArray() << "SQLDB" << QString::fromUtf8("a€中b")
            << QByteArray("[Ayarlar]\r\nSQLDB=a\x80?b\r\n");
        // CR and LF in a value each become a space, so "a\r\nSQLPass=x" stays one line, "a
        // SQLPass=x", and adds no key.
        QTest::newRow("line break cannot add a line")
            << false << QByteArray() << "FTPPass"
            << "a\r\nSQLPass=x" << QByteArray("[Ayarlar]\r\nFTPPass=a  SQLPass=x\r\n");

        // Comments, other sections, odd spacing and a bare LF line must survive untouched.
        const QByteArray top = "; kept\r\n[Genel]\r\nSQLKull=other\r\n\r\n[ayarlar]\r\nA=1\n";
        // The FE byte must come back as the same byte, and the blank line and the [Son] key must
        // stay where they are.
        const QByteArray tail = "B=\xFE\r\n\r\n[Son]\r\nSQLKull=z";
        // Only the matched line is rewritten, in the written spelling with no blanks; the
        // lower-case [ayarlar] header is kept.
        QTest::newRow("replace in place, other case")
            << true << top + " sqlkull = old \r\n" + tail << "SQLKull"
            << "new" << top + "SQLKull=new\r\n" + tail;
        QTest::newRow("replace with empty") << true << top + "SQLKull=old\r\n" + tail << "SQLKull"
                                            << "" << top + "SQLKull=\r\n" + tail;
        // A new key goes after the section's last key, before the blank line that leads into
        // [Son].
        QTest::newRow("add at the end of the section")
            << true << top + tail << "SQLKull"
            << "new" << top + "B=\xFE\r\nSQLKull=new\r\n\r\n[Son]\r\nSQLKull=z";
        // A last line without a line end gets CRLF before the new section is appended.
        QTest::newRow("add the section, file without final line end")
            << true << QByteArray("[Son]\r\nX=1") << "SQLKull"
            << "sa" << QByteArray("[Son]\r\nX=1\r\n[Ayarlar]\r\nSQLKull=sa\r\n");
        // Added lines take the file's own line end.
        QTest::newRow("LF file stays LF") << true << QByteArray("[Ayarlar]\nA=1\n") << "SQLKull"
                                          << "sa" << QByteArray("[Ayarlar]\nA=1\nSQLKull=sa\n");
        QTest::newRow("CR file stays CR, other keys kept")
            << true << QByteArray("[Ayarlar]\rA=1\rSQLKull=old\rB=2\r") << "SQLKull"
            << "new" << QByteArray("[Ayarlar]\rA=1\rSQLKull=new\rB=2\r");
        // The mark is dropped and the whole file is rewritten in Windows-1254, including the other
        // key's UTF-8 value.
        QTest::newRow("UTF-8 file with byte-order mark back to Windows-1254")
            << true << "\xEF\xBB\xBF[Ayarlar]\r\nSQLDB=" + kTurkish.toUtf8() + "\r\nSQLKull=old\r\n"
            << "SQLKull"
            << "new"
            << "[Ayarlar]\r\nSQLDB=" + kTurkish1254 + "\r\nSQLKull=new\r\n";
        // Keys above any header are taken for the section: the header goes on top, above the
        // comment, and SQLKull is replaced in place.
        QTest::newRow("lost section header goes back on top")
            << true << QByteArray("; mine\r\nSQLDB=db\r\nSQLKull=old\r\n[Son]\r\nX=1\r\n") << "SQLKull"
            << "new" << QByteArray("[Ayarlar]\r\n; mine\r\nSQLDB=db\r\nSQLKull=new\r\n[Son]\r\nX=1\r\n");
        // An existing empty file ends up like a new one.
        QTest::newRow("empty file") << true << QByteArray() << "SQLKull"
                                    << "sa" << QByteArray("[Ayarlar]\r\nSQLKull=sa\r\n");
    }
    void write()
    {
        QFETCH(bool, exists);
        QFETCH(QByteArray, before);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QByteArray, after);
        if (exists)
            test::writeBytes(m_path, before);
        writeProfileString(m_path, QStringLiteral("Ayarlar"), key, value);
        QCOMPARE(test::readBytes(m_path), after);
    }

    // A failed write must throw with the path in its message and leave nothing behind.
    void writeFails()
    {
        // Tests run as root, whom a read-only folder does not stop: a "folder" that is a regular file
        // stops everyone.
        const QString notADir = m_dir->filePath(QStringLiteral("plain"));
        // A regular file used as a folder makes the open fail, whatever the user's rights.
        test::writeBytes(notADir, "x");
        const QString path = notADir + QStringLiteral("/Pavora.INI");
        try {
            writeProfileString(path, QStringLiteral("Ayarlar"), QStringLiteral("SQLKull"),
                               QStringLiteral("sa"));
            QFAIL("the write succeeded");
        } catch (const std::runtime_error& e) {
            QCOMPARE(QString::fromUtf8(e.what()), "Unable to write to " + path);
        }
        // The failed write did not touch the plain file.
        QCOMPARE(test::readBytes(notADir), QByteArray("x"));
    }

    void fileWarning_data()
    {
        QTest::addColumn<bool>("exists");
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("warned");
        // A missing file gives no warning; loading it just yields defaults.
        QTest::newRow("no file") << false << QByteArray() << false;
        QTest::newRow("section") << true << QByteArray("[ayarlar]\r\n") << false;
        QTest::newRow("byte-order mark") << true << QByteArray("\xEF\xBB\xBF[Ayarlar]\r\nA=1\r\n") << false;
        // An existing file without an Ayarlar section warns, even an empty one.
        QTest::newRow("header lost") << true << QByteArray("SQLKull=sa\r\n") << true;
        QTest::newRow("other sections only") << true << QByteArray("[Son]\r\nSQLKull=sa\r\n") << true;
        QTest::newRow("empty file") << true << QByteArray() << true;
    }
    void fileWarning()
    {
        QFETCH(bool, exists);
        QFETCH(QByteArray, file);
        QFETCH(bool, warned);
        if (exists)
            test::writeBytes(m_path, file);
        // The message ends with the path in the platform's native separators.
        QCOMPARE(settingsFileWarning(m_path),
                 warned ? QStringLiteral(
                              "Ayar dosyasında [Ayarlar] bölümü yok, varsayılan ayarlar kullanılıyor: ") +
                              QDir::toNativeSeparators(m_path)
                        : QString());
    }

    void filePath_data()
    {
        QTest::addColumn<QString>("executable");
        QTest::addColumn<QString>("expected");
        // The last extension is replaced by ".INI" in upper case, or ".INI" is added when there is
        // none; a dot in a folder name is not an extension.
        QTest::newRow("no extension") << "/opt/pavora/Pavora"
                                      << "/opt/pavora/Pavora.INI";
        QTest::newRow("extension") << "/opt/pavora/Pavora.exe"
                                   << "/opt/pavora/Pavora.INI";
        QTest::newRow("last extension only") << "/opt/pavora/Pavora.v1.exe"
                                             << "/opt/pavora/Pavora.v1.INI";
        QTest::newRow("dot in a folder") << "/opt/v1.5/Pavora"
                                         << "/opt/v1.5/Pavora.INI";
        QTest::newRow("backslashes") << "C:\\Program Files\\PAVORA.EXE"
                                     << "C:\\Program Files\\PAVORA.INI";
    }
    void filePath()
    {
        QFETCH(QString, executable);
        QFETCH(QString, expected);
        QCOMPARE(settingsFilePath(executable), expected);
    }

    void loadWithoutFileGivesDefaults()
    {
        MemorySettings fields;
        // Every field is pre-filled so the test proves the load overwrites each one with its
        // default.
        for (const SettingKey& k : settingKeys())
            fields.setValue(k.setting, QStringLiteral("typed"));
        WebLogin web;
        loadSettings(m_path, fields, web);

        // Expected defaults indexed by each key's Setting value, 17 of them; note SQLKull's
        // default is "sa".
        const QStringList expected = {
            "localhost", "korvane", "", "",          ".\\SQLEXPRESS", "sa", "wint", "QO_FIRMA", "1",
            "localhost", "krv",     "", "qoberu_db", "Fiyat2",        "0",  "0",    ""};
        for (const SettingKey& k : settingKeys())
            QCOMPARE(fields.value(k.setting), expected.at(static_cast<int>(k.setting)));
        // The web login takes the same defaults as the fields.
        QCOMPARE(web.SrvName, "localhost");
        QCOMPARE(web.SrvUser, "krv");
        QCOMPARE(web.SrvPass, "");
        QCOMPARE(web.SrvDB, "qoberu_db");
        QCOMPARE(web.SrvTLS, "0");
        QVERIFY(!QFile::exists(m_path));
    }

    void loadFillsFieldsThenWebLogin()
    {
        // Mixed key case, an empty SQLKull, and a ';' inside a value that must not be cut off as a
        // comment.
        test::writeBytes(m_path,
                         "[Ayarlar]\r\nSQLKull=\r\nqofirma=001\r\nSrvName=web.example\r\nSrvUser=u\r\n"
                         "SrvPass=p;w\r\nSrvDB=shop\r\nListeFiyati=Liste 5\r\nsrvtls=2\r\n");
        MemorySettings fields;
        WebLogin web;
        loadSettings(m_path, fields, web);
        // The empty value wins over the default "sa".
        QCOMPARE(fields.value(Setting::SQLKull), "");
        QCOMPARE(fields.value(Setting::QoFirma), "001");
        QCOMPARE(fields.value(Setting::ListeFiyati), "Liste 5");
        // A key absent from the file still gets its default.
        QCOMPARE(fields.value(Setting::SQLSunucu), ".\\SQLEXPRESS");
        QCOMPARE(web.SrvName, "web.example");
        QCOMPARE(web.SrvUser, "u");
        QCOMPARE(web.SrvPass, "p;w");
        QCOMPARE(web.SrvDB, "shop");
        QCOMPARE(web.SrvTLS, "2");

        // The ERP login is copied from the fields, so it sees the loaded values.
        const ErpLogin erp = erpLoginFrom(fields);
        QCOMPARE(erp.SQLKull, "");
        QCOMPARE(erp.QoFirma, "001");
    }

    // SrvSikistirma: "0"/"1" as written; without it (or with any other text) the host decides.
    void compressionSetting_data()
    {
        QTest::addColumn<QByteArray>("lines");
        QTest::addColumn<QString>("loaded");
        QTest::addColumn<bool>("compressed");
        // With no usable SrvSikistirma, compression is on only for a host that is not local.
        QTest::newRow("missing, distant host") << QByteArray("SrvName=web.example\r\n") << "" << true;
        QTest::newRow("missing, no SrvName: localhost") << QByteArray() << "" << false;
        QTest::newRow("missing, LOCALHOST") << QByteArray("SrvName=LOCALHOST\r\n") << "" << false;
        QTest::newRow("missing, 127.0.0.2") << QByteArray("SrvName=127.0.0.2\r\n") << "" << false;
        QTest::newRow("missing, ::1") << QByteArray("SrvName=::1\r\n") << "" << false;
        QTest::newRow("missing, empty SrvName") << QByteArray("SrvName=\r\n") << "" << false;
        QTest::newRow("missing, 127 in a name") << QByteArray("SrvName=127.example\r\n") << "" << false;
        QTest::newRow("missing, 10.0.0.1") << QByteArray("SrvName=10.0.0.1\r\n") << "" << true;
        QTest::newRow("empty, distant host")
            << QByteArray("SrvName=web.example\r\nSrvSikistirma=\r\n") << "" << true;
        QTest::newRow("0, distant host")
            << QByteArray("SrvName=web.example\r\nSrvSikistirma=0\r\n") << "0" << false;
        QTest::newRow("1, localhost")
            << QByteArray("SrvName=localhost\r\nsrvsikistirma=1\r\n") << "1" << true;
        // Unknown text is kept as loaded, but webCompression ignores it and asks the host.
        QTest::newRow("other text: the host decides")
            << QByteArray("SrvName=127.0.0.1\r\nSrvSikistirma=evet\r\n") << "evet" << false;
    }
    void compressionSetting()
    {
        QFETCH(QByteArray, lines);
        QFETCH(QString, loaded);
        QFETCH(bool, compressed);
        test::writeBytes(m_path, "[Ayarlar]\r\n" + lines);
        MemorySettings fields;
        WebLogin web;
        loadSettings(m_path, fields, web);
        QCOMPARE(web.SrvSikistirma, loaded);
        QCOMPARE(webCompression(web), compressed);
    }

    void batchedPushSetting_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("loaded");
        QTest::addColumn<bool>("on");
        QTest::newRow("1 is on") << QByteArray("TopluGonderim=1\r\n") << "1" << true;
        QTest::newRow("key in other letter case") << QByteArray("toplugonderim=1\r\n") << "1" << true;
        QTest::newRow("0 is off") << QByteArray("TopluGonderim=0\r\n") << "0" << false;
        QTest::newRow("empty is off") << QByteArray("TopluGonderim=\r\n") << "" << false;
        QTest::newRow("other text is off") << QByteArray("TopluGonderim=evet\r\n") << "evet" << false;
        // A missing key loads its default "0", not "".
        QTest::newRow("missing is off") << QByteArray() << "0" << false;
    }

    void batchedPushSetting()
    {
        QFETCH(QByteArray, line);
        QFETCH(QString, loaded);
        QFETCH(bool, on);
        // ListeFiyati is set so the saved order can be checked against it.
        test::writeBytes(m_path, "[Ayarlar]\r\nListeFiyati=Fiyat1\r\n" + line);
        MemorySettings fields;
        WebLogin web;
        loadSettings(m_path, fields, web);
        QCOMPARE(fields.value(Setting::TopluGonderim), loaded);
        QCOMPARE(fields.value(Setting::TopluGonderim) == QLatin1String("1"), on);

        // Written into a new file right after the price list.
        QVERIFY(QFile::remove(m_path));
        // A save into the removed file writes all keys in order.
        saveSettings(m_path, fields);
        const QByteArray saved = test::readBytes(m_path);
        // The loaded text is written back unchanged, "evet" included, directly after ListeFiyati.
        QVERIFY2(saved.contains("ListeFiyati=Fiyat1\r\nTopluGonderim=" + loaded.toLatin1() + "\r\n"),
                 saved.constData());
    }

    void saveWritesAllInOrder()
    {
        QStringList values;
        MemorySettings fields;
        for (const SettingKey& k : settingKeys()) {
            // "001" exercises the QOFirma spelling, a null SQLPass must be saved as empty, and the
            // other values are distinct lower-case names.
            values << (k.setting == Setting::QoFirma   ? QStringLiteral("001")
                       : k.setting == Setting::SQLPass ? QString()
                                                       : k.readName.toLower());
            fields.setValue(k.setting, values.last());
        }
        saveSettings(m_path, fields);
        // The exact bytes prove both order and written names.
        QCOMPARE(test::readBytes(m_path), savedFile(values));

        MemorySettings loaded;
        WebLogin web;
        // Loading the file back must restore every field.
        loadSettings(m_path, loaded, web);
        for (const SettingKey& k : settingKeys())
            QCOMPARE(loaded.value(k.setting), fields.value(k.setting));
    }

#ifdef Q_OS_UNIX
    // Needs a Unix file-size limit, hence the guard.
    void failedSaveKeepsEarlierKeys()
    {
        // A file-size limit makes the save fail at the key whose value no longer fits.
        MemorySettings fields;
        QStringList values;
        for (const SettingKey& k : settingKeys()) {
            values << QStringLiteral("v");
            fields.setValue(k.setting, values.last());
        }
        // 4000 characters cannot fit under the 2048-byte limit, while each short "v" line can.
        fields.setValue(Setting::SQLSunucu, QString(4000, u's'));

        QString error;
        {
            // The limit is scoped so it is lifted before the file is read back.
            test::FileSizeLimit limit(2048);
            try {
                saveSettings(m_path, fields);
            } catch (const std::runtime_error& e) {
                error = QString::fromUtf8(e.what());
            }
        }

        QCOMPARE(error, "Unable to write to " + m_path);
        // The four keys before SQLSunucu, whole; no half-written line of the failed one.
        QCOMPARE(test::readBytes(m_path), savedFile(values.mid(0, 4)));
        // No temporary or partial file, hidden ones included, is left beside the settings file.
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), {QStringLiteral("Pavora.INI")});
    }
#endif
};

// Runs the tests with a non-GUI application object; no widgets are involved.
QTEST_GUILESS_MAIN(TestSettings)
#include "test_settings.moc"
