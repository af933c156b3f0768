#include "startup.h"

#include "ayarlar1.h"
#include "errorbox.h"
#include "form2.h"
#include "headless.h"
#include "history.h"
#include "menuler1.h"
#include "profilefile.h"
#include "settings.h"
#include "singleinstance.h"
#include "urunler1.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QTranslator>

namespace pavora {

bool applyTheme(const QString& name)
{
    QFile file(QStringLiteral(":/themes/") + name);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    qApp->setStyleSheet(QString::fromUtf8(file.readAll()));
    return true;
}

bool installQtTranslations(const QLocale& locale)
{
    static QTranslator* installed = nullptr;
    if (installed) {
        QCoreApplication::removeTranslator(installed);
        delete installed;
        installed = nullptr;
    }
    const QStringList folders{
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("translations")),
        QLibraryInfo::path(QLibraryInfo::TranslationsPath)};
    auto translator = std::make_unique<QTranslator>();
    for (const QString& folder : folders) {
        if (translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"), folder) &&
            QCoreApplication::installTranslator(translator.get())) {
            installed = translator.release();
            return true;
        }
    }
    return false;
}

PavoraWindows::PavoraWindows(const QString& settingsPath)
{
    history = std::make_unique<History>(History::folderFor(settingsPath));
    history->removeExpired();
    ErrorBox::setListener(
        [h = history.get()](const QString& text) { h->record(History::Kind::Error, text); });

    // Timer2 starts counting here.
    Menuler1 = std::make_unique<TMenuler1>();
    Menuler1->setSettingsPath(settingsPath);
    Menuler1->setHistory(history.get());
    // Reported once on the list, where the user looks; the sync goes on without the file.
    history->setFailureReport([w = Menuler1.get()](const QString& text) { w->addLog(text); });
    Urunler1 = std::make_unique<TUrunler1>(Menuler1->qUrunKart1);
    Form2 = std::make_unique<TForm2>();
    Ayarlar1 = std::make_unique<TAyarlar1>(settingsPath);
    Menuler1->attachWindows(Urunler1.get(), Ayarlar1.get());
    ErrorBox::setOwner(Menuler1.get());
}

PavoraWindows::~PavoraWindows()
{
    ErrorBox::setListener({});
    ErrorBox::setOwner(nullptr);
}

int runPavora(int& argc, char** argv)
{
    if (headlessRequested(argc, argv))
        return runHeadless(argc, argv);
    QApplication app(argc, argv);
    installQtTranslations();
    int code = 0;
    // A start that fails has shown its error; its exit code says so too.
    const bool started = guarded([&] {
        const QString settingsPath = settingsFilePath(QCoreApplication::applicationFilePath());
        // One agent per settings file: a second start brings the first one's window up and ends. One
        // that can do neither says so: with autostart, a silent end would leave the shop without sync.
        SingleInstance instance(settingsPath);
        if (!instance.acquire()) {
            const SingleInstance::HandOver handOver = instance.handOver();
            if (handOver == SingleInstance::HandOver::Shown)
                return;
            if (handOver == SingleInstance::HandOver::Failed) {
                History(History::folderFor(settingsPath)).record(History::Kind::Error, instance.problem());
                ErrorBox::show(instance.problem());
                code = 1;
                return;
            }
        }
        // Hidden in the tray, the program has no visible window; only "Çıkış" ends it.
        QApplication::setQuitOnLastWindowClosed(false);
        if (!applyTheme())
            qWarning("The visual theme \"%s\" could not be applied", qPrintable(kThemeName));
        PavoraWindows windows(settingsPath);
        if (!instance.problem().isEmpty())
            windows.history->record(History::Kind::Note, instance.problem());
        TMenuler1* main = windows.Menuler1.get();
        instance.watch();
        QObject::connect(&instance, &SingleInstance::showRequested, main, [main, h = windows.history.get()] {
            h->record(History::Kind::Note, QStringLiteral("İkinci başlatma: ana pencere gösterildi"));
            guarded([main] { main->Gster1Click(nullptr); });
        });
        main->show();
        code = QApplication::exec();
    });
    return started ? code : 1;
}

} // namespace pavora
