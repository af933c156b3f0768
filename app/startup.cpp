#include "startup.h"

#include "ayarlar1.h"
#include "errorbox.h"
#include "form2.h"
#include "menuler1.h"
#include "profilefile.h"
#include "settings.h"
#include "urunler1.h"

#include <QApplication>
#include <QFile>

namespace pavora {

bool applyTheme(const QString& name)
{
    QFile file(QStringLiteral(":/themes/") + name);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    qApp->setStyleSheet(QString::fromUtf8(file.readAll()));
    return true;
}

PavoraWindows::PavoraWindows(const QString& settingsPath)
{
    // Timer2 starts counting here.
    Menuler1 = std::make_unique<TMenuler1>();
    Menuler1->setSettingsPath(settingsPath);
    Urunler1 = std::make_unique<TUrunler1>(Menuler1->qUrunKart1);
    Form2 = std::make_unique<TForm2>();
    Ayarlar1 = std::make_unique<TAyarlar1>(settingsPath);
    Menuler1->attachWindows(Urunler1.get(), Ayarlar1.get());
}

PavoraWindows::~PavoraWindows() = default;

int runPavora(int& argc, char** argv)
{
    QApplication app(argc, argv);
    guarded([&] {
        // Hidden in the tray, the program has no visible window; only "Çıkış" ends it.
        QApplication::setQuitOnLastWindowClosed(false);
        if (!applyTheme())
            qWarning("The visual theme \"%s\" could not be applied", qPrintable(kThemeName));
        PavoraWindows windows(settingsFilePath(QCoreApplication::applicationFilePath()));
        windows.Menuler1->show();
        QApplication::exec();
    });
    return 0;
}

} // namespace pavora
