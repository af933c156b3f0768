#pragma once

#include <QLocale>
#include <QString>
#include <memory>

namespace pavora {

class History;
class TAyarlar1;
class TForm2;
class TMenuler1;
class TUrunler1;

// The name of the visual theme among the program's resources.
inline const QString kThemeName = QStringLiteral("Windows10 Blue");

// Applies the named style sheet from the program's resources to the whole application. Returns false,
// and changes nothing, when there is no such theme.
bool applyTheme(const QString& name = kThemeName);

// Qt's own texts (the standard buttons "OK", "Yes", "No" of the message boxes) in `locale`'s language,
// as the system's own boxes read: Qt's catalogue qtbase_<language>.qm from the folder "translations"
// beside the program (the Windows deploy) or from Qt's installation. Replaces the catalogue installed
// before; false, with Qt's English texts, when there is none for the language.
bool installQtTranslations(const QLocale& locale = QLocale::system());

// The four windows of a run, created in this order and kept, only shown and hidden, until the program
// ends. The main window loads its settings from `settingsPath` and the settings window saves there.
// The history file beside the settings file records what the main window reports and every error box.
struct PavoraWindows
{
    explicit PavoraWindows(const QString& settingsPath);
    ~PavoraWindows();
    PavoraWindows(const PavoraWindows&) = delete;
    PavoraWindows& operator=(const PavoraWindows&) = delete;

    std::unique_ptr<History> history;
    std::unique_ptr<TMenuler1> Menuler1;
    std::unique_ptr<TUrunler1> Urunler1;
    std::unique_ptr<TForm2> Form2;
    std::unique_ptr<TAyarlar1> Ayarlar1;
};

// The program: theme, windows, the main window shown, the event loop. An error that escapes start-up
// is shown in the standard error box. The exit code is 1 when a second start could neither hand over
// to the running agent nor take its lock (said in the history and an error box), otherwise 0.
int runPavora(int& argc, char** argv);

} // namespace pavora
