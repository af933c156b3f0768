#include "ayarlar1.h"
#include "errorbox.h"
#include "form2.h"
#include "profilefile.h"
#include "testsupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <memory>

using namespace pavora;

namespace {

QString fileValue(const QString& path, const QString& key)
{
    return readProfileString(path, QStringLiteral("Ayarlar"), key, QStringLiteral("<missing>"));
}

// Collects what the standard error box would show.
struct ErrorBoxCatcher
{
    QStringList texts;
    ErrorBox::Handler previous;
    ErrorBoxCatcher()
    {
        previous = ErrorBox::setHandler([this](const QString&, const QString& text) { texts << text; });
    }
    ~ErrorBoxCatcher() { ErrorBox::setHandler(previous); }
};

} // namespace

class TestSettingsWindow : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TAyarlar1> m_window;
    QString m_path;
    WebLogin m_web;

    // The window as start-up leaves it: created, filled by a load, then opened from the menu.
    void openLoaded(const QByteArray& file = QByteArray())
    {
        if (!file.isNull()) {
            QFile f(m_path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(file);
        }
        loadSettings(m_path, *m_window, m_web);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

private Q_SLOTS:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_path = m_dir->filePath(QStringLiteral("Pavora.INI"));
        m_window = std::make_unique<TAyarlar1>(m_path);
    }
    void cleanup() { m_window.reset(); }

    // As the program runs: its theme in force and an application font of 8 pt (Windows'). The pages are
    // in 10 pt all the same, the connection tabs' labels bold, and "Pasive :" starts where the labels do.
    void pagesUnderTheTheme()
    {
        const QFont appFont = QApplication::font();
        const QString appSheet = qApp->styleSheet();
        const auto restore = qScopeGuard([&] {
            qApp->setStyleSheet(appSheet);
            QApplication::setFont(appFont);
        });
        QFont eight = appFont;
        eight.setPointSize(8);
        QApplication::setFont(eight);
        qApp->setStyleSheet(QStringLiteral("QPushButton { padding: 2px 8px; }"));
        m_window = std::make_unique<TAyarlar1>(m_path);
        openLoaded();

        for (int tab = 0; tab < m_window->PageControl1->count(); ++tab) {
            QWidget* page = m_window->PageControl1->widget(tab);
            const auto children = page->findChildren<QWidget*>();
            QVERIFY(!children.isEmpty());
            for (QWidget* w : children) {
                if (w->window() != m_window.get())
                    continue; // a drop-down list: a window of its own
                QVERIFY2(w->font().pointSize() == 10, w->metaObject()->className());
                if (tab > 0 && qobject_cast<QLabel*>(w))
                    QVERIFY2(w->font().bold(), qPrintable(w->objectName()));
            }
        }

        m_window->PageControl1->setCurrentIndex(2);
        QWidget* page = m_window->PageControl1->currentWidget();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        const QImage picture = page->grab().toImage();
        const qreal ratio = picture.devicePixelRatio();
        // The first column in which the widget's rows show ink (a dark pixel), in the page's pixels.
        const auto inkStart = [&](QWidget* w) {
            const QRect rows(w->mapTo(page, QPoint(0, 0)) * ratio, w->size() * ratio);
            for (int x = 0; x < picture.width(); ++x) {
                for (int y = rows.top(); y <= rows.bottom(); ++y) {
                    if (qGray(picture.pixel(x, y)) < 96)
                        return x;
                }
            }
            return -1;
        };
        const int labels = inkStart(m_window->findChild<QLabel*>(QStringLiteral("Label9"))); // "Parola:"
        QVERIFY(labels >= 0);
        QVERIFY2(qAbs(inkStart(m_window->CheckBox1) - labels) <= qRound(2 * ratio),
                 qPrintable(QStringLiteral("Pasive : at %1, the labels at %2")
                                .arg(inkStart(m_window->CheckBox1))
                                .arg(labels)));
        // Still a check box by its caption, which a click anywhere on it ticks.
        QCOMPARE(m_window->CheckBox1->text(), QStringLiteral("Pasive :"));
        QTest::mouseClick(m_window->CheckBox1, Qt::LeftButton, {},
                          QPoint(3, m_window->CheckBox1->height() / 2));
        QVERIFY(m_window->CheckBox1->isChecked());
    }

    void startsEmptyOnFirstTab()
    {
        // No defaults of its own: the texts come from the settings load.
        for (const SettingKey& k : settingKeys()) {
            if (k.setting != Setting::TopluGonderim && k.setting != Setting::SrvSikistirma)
                QCOMPARE(m_window->value(k.setting), QString());
        }
        QCOMPARE(m_window->PageControl1->currentIndex(), 0);
        QVERIFY(!m_window->CheckBox1->isChecked());
        QVERIFY(!m_window->CheckBox2->isChecked());
        QVERIFY(!m_window->CheckBox3->isChecked());
        QVERIFY(m_window->isHidden());
    }

    void passwordsShowAsStars()
    {
        openLoaded();
        for (QLineEdit* e : {m_window->Edit3, m_window->Edit7, m_window->Edit14}) {
            e->setText(QStringLiteral("gizli"));
            QCOMPARE(e->displayText(), QStringLiteral("*****"));
            QCOMPARE(e->text(), QStringLiteral("gizli"));
        }
        QCOMPARE(m_window->Edit6->displayText(), m_window->Edit6->text());
    }

    void loadWithoutFileShowsDefaults()
    {
        openLoaded();
        QCOMPARE(m_window->Edit12->text(), "localhost");
        QCOMPARE(m_window->Edit9->text(), "1");
        QCOMPARE(m_window->ComboBox1->currentText(), "Fiyat2");
        QCOMPARE(m_web.SrvName, "localhost");
        QVERIFY(!QFile::exists(m_path));
    }

    void kaydetWritesAll()
    {
        openLoaded();
        m_window->Edit9->setText(QStringLiteral("001"));
        m_window->Edit6->clear();
        m_window->ComboBox1->lineEdit()->selectAll();
        QTest::keyClicks(m_window->ComboBox1, QStringLiteral("Liste 5"));
        QTest::keyClick(m_window->ComboBox1, Qt::Key_Return);
        QCOMPARE(m_window->value(Setting::ListeFiyati), "Liste 5");

        QTest::mouseClick(m_window->ToolButton1, Qt::LeftButton);

        QVERIFY(m_window->isHidden());
        QCOMPARE(test::readBytes(m_path), QByteArray("[Ayarlar]\r\n"
                                                     "FTPSunucu=localhost\r\n"
                                                     "FTPKull=korvane\r\n"
                                                     "FTPPass=\r\n"
                                                     "GorselYolu=\r\n"
                                                     "SQLSunucu=.\\SQLEXPRESS\r\n"
                                                     "SQLKull=\r\n"
                                                     "SQLPass=wint\r\n"
                                                     "SQLDB=QO_FIRMA\r\n"
                                                     "QOFirma=001\r\n"
                                                     "SrvName=localhost\r\n"
                                                     "SrvUser=krv\r\n"
                                                     "SrvPass=\r\n"
                                                     "SrvDB=qoberu_db\r\n"
                                                     "ListeFiyati=Liste 5\r\n"
                                                     "TopluGonderim=0\r\n"
                                                     "SrvTLS=0\r\n"
                                                     "SrvSikistirma=0\r\n"));
        // The combo box kept the text as a value, not as a new list item.
        QCOMPARE(m_window->ComboBox1->count(), 3);

        // The next load brings the same texts back, the price text included.
        m_window->ComboBox1->setEditText(QStringLiteral("Fiyat1"));
        loadSettings(m_path, *m_window, m_web);
        QCOMPARE(m_window->Edit9->text(), "001");
        QCOMPARE(m_window->ComboBox1->currentText(), "Liste 5");
    }

    void batchedPushCheckBox()
    {
        test::writeBytes(m_path, "[Ayarlar]\r\nTopluGonderim=1\r\n");
        openLoaded();
        // On the first tab, under the price list.
        QCOMPARE(m_window->CheckBox2->text(), QStringLiteral("Toplu gönderim"));
        QCOMPARE(m_window->CheckBox2->parentWidget(), m_window->PageControl1->widget(0));
        QVERIFY(m_window->CheckBox2->geometry().top() > m_window->ComboBox1->geometry().bottom());
        QVERIFY(m_window->CheckBox2->isChecked());
        QCOMPARE(m_window->value(Setting::TopluGonderim), "1");

        QTest::mouseClick(m_window->CheckBox2, Qt::LeftButton);
        QCOMPARE(m_window->value(Setting::TopluGonderim), "0");
        QVERIFY(QFile::remove(m_path)); // a new file shows the order of the keys
        QTest::mouseClick(m_window->ToolButton1, Qt::LeftButton);
        QVERIFY(test::readBytes(m_path).contains("ListeFiyati=Fiyat2\r\nTopluGonderim=0\r\n"));
    }

    void tlsChoice_data()
    {
        QTest::addColumn<QByteArray>("line");  // the SrvTLS line of the file; empty: no such key
        QTest::addColumn<QString>("webLogin"); // what the load copies from the drop-down into WebLogin
        QTest::addColumn<int>("shown");        // ComboBox2's index after the load; -1: no item
        QTest::addColumn<QString>("saved");

        QTest::newRow("missing: off") << QByteArray() << "0" << 0 << "0";
        QTest::newRow("empty: off") << QByteArray("SrvTLS=\r\n") << "0" << 0 << "0";
        QTest::newRow("1") << QByteArray("SrvTLS=1\r\n") << "1" << 1 << "1";
        QTest::newRow("2") << QByteArray("SrvTLS=2\r\n") << "2" << 2 << "2";
        // Kept for the connection to report, not turned into "off" by the next save.
        QTest::newRow("unknown: kept") << QByteArray("SrvTLS=evet\r\n") << "evet" << -1 << "evet";
    }
    void tlsChoice()
    {
        QFETCH(QByteArray, line);
        QFETCH(QString, webLogin);
        QFETCH(int, shown);
        QFETCH(QString, saved);
        openLoaded("[Ayarlar]\r\n" + line);
        QCOMPARE(m_web.SrvTLS, webLogin);
        QCOMPARE(m_window->ComboBox2->currentIndex(), shown);
        m_window->ToolButton1Click();
        QCOMPARE(fileValue(m_path, QStringLiteral("SrvTLS")), saved);

        // The user's choice is the setting at once.
        m_window->show();
        QTest::keyClick(m_window->ComboBox2, Qt::Key_End);
        QCOMPARE(m_window->ComboBox2->currentText(), "Açık, sertifika doğrulanır");
        QCOMPARE(m_window->value(Setting::SrvTLS), "2");
        m_window->ToolButton1Click();
        QCOMPARE(fileValue(m_path, QStringLiteral("SrvTLS")), "2");
    }

    void compressionCheckBox_data()
    {
        QTest::addColumn<QByteArray>("lines");
        QTest::addColumn<bool>("checked"); // after the load, and what the web login then holds
        QTest::newRow("missing, localhost") << QByteArray() << false;
        QTest::newRow("missing, distant host") << QByteArray("SrvName=web.example\r\n") << true;
        QTest::newRow("0, distant host") << QByteArray("SrvName=web.example\r\nSrvSikistirma=0\r\n") << false;
        QTest::newRow("1, localhost") << QByteArray("SrvSikistirma=1\r\n") << true;
    }
    void compressionCheckBox()
    {
        QFETCH(QByteArray, lines);
        QFETCH(bool, checked);
        openLoaded("[Ayarlar]\r\n" + lines);
        // On "Server Bilgileri", on the row of "Şifreli bağlantı:", right of its drop-down.
        QCOMPARE(m_window->CheckBox3->text(), QStringLiteral("Sıkıştırma"));
        QCOMPARE(m_window->CheckBox3->objectName(), QStringLiteral("CheckBox3"));
        QCOMPARE(m_window->CheckBox3->parentWidget(), m_window->PageControl1->widget(3));
        m_window->PageControl1->setCurrentIndex(3);
        m_window->PageControl1->widget(3)->layout()->activate();
        const QRect box = m_window->CheckBox3->geometry(), combo = m_window->ComboBox2->geometry();
        QVERIFY(box.left() > combo.right());
        QVERIFY(box.top() < combo.bottom() && box.bottom() > combo.top());
        QCOMPARE(m_window->CheckBox3->isChecked(), checked);
        QCOMPARE(m_web.SrvSikistirma, checked ? "1" : "0");

        // A click is the setting at once; the file has it right after SrvTLS.
        QTest::mouseClick(m_window->CheckBox3, Qt::LeftButton);
        QCOMPARE(m_window->value(Setting::SrvSikistirma), checked ? "0" : "1");
        QVERIFY(QFile::remove(m_path));
        QTest::mouseClick(m_window->ToolButton1, Qt::LeftButton);
        QVERIFY(test::readBytes(m_path).endsWith(QByteArray("SrvTLS=0\r\nSrvSikistirma=") +
                                                 (checked ? "0" : "1") + "\r\n"));
    }

    void failedSaveShowsErrorAndStaysOpen()
    {
        QFile plain(m_dir->filePath(QStringLiteral("plain")));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.close();
        // As root a read-only folder does not stop the write; a folder that is a file stops anyone.
        const QString path = plain.fileName() + QStringLiteral("/Pavora.INI");
        m_window->setSettingsPath(path);
        openLoaded();

        ErrorBoxCatcher box;
        QTest::mouseClick(m_window->ToolButton1, Qt::LeftButton);

        QCOMPARE(box.texts, QStringList{"Unable to write to " + path + "."});
        QVERIFY(m_window->isVisible());
    }

    void closingKeepsTypedValues_data()
    {
        QTest::addColumn<bool>("closeButton");
        QTest::newRow("Vazgeç") << false;
        QTest::newRow("title bar close") << true;
    }
    void closingKeepsTypedValues()
    {
        QFETCH(bool, closeButton);
        openLoaded("[Ayarlar]\r\nSQLSunucu=old\\SQL\r\n");
        m_window->Edit5->selectAll();
        QTest::keyClicks(m_window->Edit5, QStringLiteral("new\\SQL"));

        if (closeButton)
            QVERIFY(m_window->close() == false); // refused: the window is only hidden
        else
            QTest::mouseClick(m_window->ToolButton3, Qt::LeftButton);

        QVERIFY(m_window->isHidden());
        // The field is the setting: a connect now takes the edited server; the file keeps the old one.
        QCOMPARE(erpLoginFrom(*m_window).SQLSunucu, "new\\SQL");
        QCOMPARE(fileValue(m_path, QStringLiteral("SQLSunucu")), "old\\SQL");
        m_window->show();
        QCOMPARE(m_window->Edit5->text(), "new\\SQL");
    }

    void reopeningShowsLastTab()
    {
        openLoaded();
        m_window->PageControl1->setCurrentIndex(2);
        m_window->ToolButton3Click();
        m_window->show();
        QCOMPARE(m_window->PageControl1->currentIndex(), 2);
        QCOMPARE(m_window->PageControl1->tabText(2), "FTP Bilgileri");
    }

    void pictureDialog()
    {
        openLoaded("[Ayarlar]\r\nGorselYolu=C:\\Resimler\r\n");
        QString offered;
        bool choose = false;
        m_window->OpenDialog1->setRunner([&](QWidget*, QString& fileName) {
            offered = fileName;
            if (choose)
                fileName = QStringLiteral("/srv/resim/urun.png");
            return choose;
        });

        QTest::mouseClick(m_window->SpeedButton1, Qt::LeftButton);
        QCOMPARE(m_window->Edit4->text(), "C:\\Resimler"); // cancelled: left as it was

        choose = true;
        m_window->SpeedButton1Click();
        QCOMPARE(m_window->Edit4->text(), "/srv/resim/urun.png");

        choose = false;
        m_window->SpeedButton1Click();
        QCOMPARE(offered, "/srv/resim/urun.png"); // the dialog starts at the last choice
        QCOMPARE(m_window->Edit4->text(), "/srv/resim/urun.png");
    }

    void form2KaydetOnlyCloses()
    {
        TForm2 form;
        QCOMPARE(form.windowTitle(), "Form2");
        form.show();
        form.Edit1->setText(QStringLiteral("x"));
        QTest::mouseClick(form.Button1, Qt::LeftButton);
        QVERIFY(form.isHidden());
        QVERIFY(!QFile::exists(m_path));
    }
};

QTEST_MAIN(TestSettingsWindow)
#include "test_settings_window.moc"
