// pavora_screenshots SETTINGS_FILE OUTPUT_DIR [STYLE_SHEET]
//
// Shows the product browser over the ERP database named in the settings file, and the settings window
// loaded from that file, and saves each as a PNG in OUTPUT_DIR: the browser after the connect's
// statement and after a search, the settings window once per tab, and the main window's automatic
// switch, which the program shows only once connected, off and on. Prints each file it writes.
// Any failure ends it with a message and exit code 1.

#include "ayarlar1.h"
#include "datacomponents.h"
#include "errorbox.h"
#include "menuler1.h"
#include "settings.h"
#include "toggleswitch.h"
#include "urunler1.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QWindow>
#include <cstdio>
#include <stdexcept>

using namespace pavora;

namespace {

// Lets the window system map and paint the window; bounded, so a missing display cannot hang us.
void settle(QWidget& w)
{
    QDeadlineTimer deadline(3000);
    while (!w.windowHandle() || !w.windowHandle()->isExposed()) {
        if (deadline.hasExpired())
            throw std::runtime_error("window " + w.objectName().toStdString() + " was never exposed");
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    // Pending layout and polish requests; grab() itself paints the widget.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

void save(QWidget& w, const QDir& dir, const QString& name)
{
    settle(w);
    const QString path = dir.filePath(name);
    if (!w.grab().save(path, "PNG"))
        throw std::runtime_error("cannot write " + path.toStdString());
    std::printf("%s\n", qPrintable(path));
    std::fflush(stdout);
}

// A file name from a tab caption: "MSSQL Bilgileri" -> "mssql-bilgileri".
QString slug(QString caption)
{
    caption = caption.toLower().simplified();
    const QString from = QStringLiteral("çğıöşü"), to = QStringLiteral("cgiosu");
    for (int i = 0; i < from.size(); ++i)
        caption.replace(from[i], to[i]);
    caption.replace(u' ', u'-');
    return caption;
}

void run(const QString& settingsPath, const QDir& out)
{
    // The settings window holds the current settings, as in the program.
    TAyarlar1 ayarlar1(settingsPath);
    WebLogin web;
    loadSettings(settingsPath, ayarlar1, web);

    DataComponents data;
    data.erp.setConnectionString(erpOdbcConnectionString(erpLoginFrom(ayarlar1)));
    TUrunler1 urunler1(data.stockCards);
    data.stockCards.setAfterMove([&] { urunler1.updateRowIndicator(); });

    data.stockCards.setText(QStringLiteral("SELECT * FROM VStokKart WHERE Islemli=1 "));
    data.stockCards.open();
    urunler1.show();
    settle(urunler1);
    data.stockCards.moveTo(3);
    save(urunler1, out, QStringLiteral("urunler1.png"));

    urunler1.Edit1->setText(QStringLiteral("12"));
    urunler1.SpeedButton3->click();
    if (!data.stockCards.isOpen())
        throw std::runtime_error("the search failed");
    save(urunler1, out, QStringLiteral("urunler1-ara.png"));
    urunler1.hide();

    ayarlar1.show();
    for (int tab = 0; tab < ayarlar1.PageControl1->count(); ++tab) {
        ayarlar1.PageControl1->setCurrentIndex(tab);
        save(
            ayarlar1, out,
            QStringLiteral("ayarlar1-%1-%2.png").arg(tab + 1).arg(slug(ayarlar1.PageControl1->tabText(tab))));
    }
    ayarlar1.hide();

    // The main window with its switch shown, as after a connect; no connect runs here.
    TMenuler1 menuler1;
    menuler1.Timer2->stop();
    menuler1.ToggleSwitch1->show();
    menuler1.show();
    for (const bool on : {false, true}) {
        const QSignalBlocker quiet(menuler1.ToggleSwitch1); // the picture only, not the cycle
        menuler1.ToggleSwitch1->setChecked(on);
        save(menuler1, out,
             on ? QStringLiteral("menuler1-anahtar-acik.png")
                : QStringLiteral("menuler1-anahtar-kapali.png"));
    }
    menuler1.hide();
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 3 || args.size() > 4) {
        std::fprintf(stderr, "usage: pavora_screenshots SETTINGS_FILE OUTPUT_DIR [STYLE_SHEET]\n");
        return 2;
    }
    if (args.size() == 4) {
        QFile sheet(args[3]);
        if (!sheet.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read %s\n", qPrintable(args[3]));
            return 1;
        }
        app.setStyleSheet(QString::fromUtf8(sheet.readAll()));
    }
    QDir out(args[2]);
    if (!out.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(args[2]));
        return 1;
    }
    // An error box would wait for a click nobody gives: report and fail instead.
    QString failure;
    ErrorBox::setHandler([&](const QString&, const QString& text) { failure = text; });
    const bool ok = guarded([&] { run(args[1], out); });
    if (!ok || !failure.isEmpty()) {
        std::fprintf(stderr, "pavora_screenshots: %s\n", qPrintable(failure));
        return 1;
    }
    return 0;
}
