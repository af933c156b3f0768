#pragma once

// The whole application of windows, as start-up creates it, on a settings file in a folder of its own,
// with the standard error box answered by the test.

#include "ayarlar1.h"
#include "errorbox.h"
#include "form2.h"
#include "menuler1.h"
#include "startup.h"
#include "testsupport.h"
#include "urunler1.h"

#include <QAction>
#include <QFile>
#include <QList>
#include <QMenu>
#include <QPair>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

namespace pavora::test {

using IniValues = QList<QPair<QString, QString>>;

// The ERP values of the test server, and a web account that is not the start account.
inline IniValues testIni()
{
    return {{QStringLiteral("SQLSunucu"), erpDsn()},
            {QStringLiteral("SQLKull"), QStringLiteral("erp")},
            {QStringLiteral("SQLPass"), QStringLiteral("erp")},
            {QStringLiteral("SQLDB"), erpDatabase()},
            {QStringLiteral("QoFirma"), QStringLiteral("1")},
            {QStringLiteral("SrvName"), QStringLiteral("localhost")},
            {QStringLiteral("SrvUser"), QStringLiteral("web")},
            {QStringLiteral("SrvPass"), QStringLiteral("web")},
            {QStringLiteral("SrvDB"), webDatabase()}};
}

inline IniValues withValue(const QString& key, const QString& value)
{
    IniValues ini = testIni();
    for (auto& kv : ini) {
        if (kv.first == key)
            kv.second = value;
    }
    return ini;
}

inline void writeIni(const QString& path, const IniValues& values)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(path));
    file.write("[Ayarlar]\r\n");
    for (const auto& [key, value] : values)
        file.write((key + u'=' + value + QStringLiteral("\r\n")).toLatin1());
}

// Three stock cards, two of them marked Islemli.
inline void seedStockCards()
{
    resetErp();
    exec(erpDatabase(), QStringLiteral("INSERT INTO StokKart (Kod, Aciklama, Islemli) VALUES "
                                       "('A1', 'Çay', b'1'), ('A2', 'Şeker', b'0'), ('A3', 'Su', b'1')"));
}

class Shell
{
public:
    explicit Shell(const IniValues& ini = testIni(), bool keepTimer2 = false)
    {
        if (!m_dir.isValid())
            qFatal("no temporary folder");
        iniPath = m_dir.filePath(QStringLiteral("Pavora.INI"));
        writeIni(iniPath, ini);
        m_previous = ErrorBox::setHandler([this](const QString&, const QString& text) {
            boxes << text;
            if (onBox)
                onBox();
        });
        windows = std::make_unique<PavoraWindows>(iniPath);
        if (!keepTimer2)
            w().Timer2->stop();
        w().show();
    }
    ~Shell()
    {
        windows.reset();
        ErrorBox::setHandler(m_previous);
    }

    TMenuler1& w() { return *windows->Menuler1; }
    bool tanimlarEnabled() { return w().Tanimlar1->menuAction()->isEnabled(); }

    QString iniPath;
    std::unique_ptr<PavoraWindows> windows;
    QStringList boxes;
    // Runs while the error box is "open", after its text was recorded.
    std::function<void()> onBox;

private:
    QTemporaryDir m_dir;
    ErrorBox::Handler m_previous;
};

} // namespace pavora::test
