// pavora_soak: the whole agent, its four windows offscreen, against the private servers that
// scripts/soak starts. It connects by itself (Timer2), has its automatic switch turned on as a user
// would, and then syncs on its own until the script asks it to end. Error boxes are logged and counted
// instead of waiting for a click.
//
//   PAVORA_SOAK_DIR  a folder holding Pavora.INI. The program writes "connected" there once the switch
//                    is on, ends through "Çıkış" once a file "stop" appears there (looked for every
//                    second), and leaves "result" with its error-box count and resident memory.

#include "errorbox.h"
#include "menuler1.h"
#include "startup.h"
#include "toggleswitch.h"

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QTimer>

#include <cstdio>

namespace {

// The resident size of this process in KiB, from /proc.
qint64 residentKiB()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.simplified().split(' ').value(1).toLongLong();
    }
    return 0;
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    const QString dir = qEnvironmentVariable("PAVORA_SOAK_DIR");
    if (dir.isEmpty()) {
        std::fprintf(stderr, "PAVORA_SOAK_DIR is not set: run the soak through scripts/soak\n");
        return 2;
    }

    int boxes = 0;
    pavora::ErrorBox::setHandler([&](const QString&, const QString& text) {
        ++boxes;
        std::fprintf(stderr, "soak: %s error box: %s\n",
                     qPrintable(QDateTime::currentDateTime().toString(QStringLiteral("HH:mm:ss.zzz"))),
                     qPrintable(text));
    });

    qint64 rssStart = 0;
    bool switchedOn = false;
    pavora::PavoraWindows windows(dir + QStringLiteral("/Pavora.INI"));
    pavora::TMenuler1& w = *windows.Menuler1;
    w.show();

    QTimer watch;
    watch.setInterval(1000);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!switchedOn && w.ADOConnection1.isOpen()) {
            w.ToggleSwitch1->setChecked(true);
            switchedOn = true;
            rssStart = residentKiB();
            writeFile(dir + QStringLiteral("/connected"), "1\n");
        }
        if (QFile::exists(dir + QStringLiteral("/stop"))) {
            watch.stop();
            w.k1->trigger();
        }
    });
    watch.start();
    const int rc = QApplication::exec();

    const QByteArray result = QStringLiteral("boxes %1\nrss_start_kib %2\nrss_end_kib %3\n")
                                  .arg(boxes)
                                  .arg(rssStart)
                                  .arg(residentKiB())
                                  .toUtf8();
    if (!writeFile(dir + QStringLiteral("/result"), result))
        return 1;
    return rc;
}
