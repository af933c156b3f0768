/*
 * Benchmarks an FTP picture upload through delaying, rate-limited local proxies and checks that
 * every file reached the server intact. It reads the server's ports and root folder from the
 * environment and writes random picture files to a temporary folder. It then puts one LatencyProxy
 * in front of the control port and each passive port, all sharing one LinkLine. A PicturePass runs
 * twice and each run is timed, after which the uploaded files are compared byte for byte with the
 * originals.
 */
#include "picturesbench.h"

#include "latencyproxy.h"
#include "picturepass.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <memory>
#include <stdexcept>
#include <vector>

namespace pavora::bench {

namespace {

// Throws when the variable is unset or empty, so a missing setting stops the bench before any
// setup.
QString env(const char* name)
{
    const QString value = qEnvironmentVariable(name);
    if (value.isEmpty())
        throw std::runtime_error(std::string(name) + " is not set: run scripts/bench");
    return value;
}

PictureRun timedPass(PicturePass& pass, const PictureSettings& settings, const LinkLine& line)
{
    // The line's counters are shared and cumulative, so a run's traffic is the change between
    // these snapshots and the readings after the pass.
    const quint64 up = line.bytesUp(), down = line.bytesDown();
    QElapsedTimer clock;
    clock.start();
    // The stop callback always returns false, so the pass is never cancelled.
    const PassResult result = pass.run(settings, {}, {}, [] { return false; });
    PictureRun run;
    // Nanoseconds to seconds: 1500000000 ns gives 1.5.
    run.seconds = double(clock.nsecsElapsed()) / 1e9;
    run.uploaded = result.uploaded;
    run.error = result.error;
    run.bytesUp = line.bytesUp() - up;
    run.bytesDown = line.bytesDown() - down;
    return run;
}

} // namespace

PictureBench benchPictures(int files, int fileBytes, int parallel, bool tls, std::chrono::microseconds oneWay,
                           double bytesPerSecond)
{
    // toUInt yields 0 for non-numeric text.
    const quint16 control = quint16(env("PAVORA_BENCH_FTP_PORT").toUInt());
    const quint16 first = quint16(env("PAVORA_BENCH_FTP_PASV_FIRST").toUInt());
    const quint16 last = quint16(env("PAVORA_BENCH_FTP_PASV_LAST").toUInt());
    const QString serverRoot = env("PAVORA_BENCH_FTP_ROOT");

    QTemporaryDir local, state;
    if (!local.isValid() || !state.isValid())
        throw std::runtime_error("no temporary folder");
    std::vector<QByteArray> contents;
    for (int i = 0; i < files; ++i) {
        QByteArray bytes(fileBytes, Qt::Uninitialized);
        QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(bytes.data()), fileBytes / 4);
        // Names are padded to four digits, so i = 7 gives P0007.jpg; each file's bytes are kept
        // for the check after upload.
        QFile file(QDir(local.path()).filePath(QStringLiteral("P%1.jpg").arg(i, 4, 10, QLatin1Char('0'))));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != fileBytes)
            throw std::runtime_error("cannot write the pictures");
        contents.push_back(bytes);
    }

    // The server listens on 127.0.0.2; the client reaches it, control and passive ports alike, through
    // proxies on the same ports of 127.0.0.1, all over one line.
    auto line = std::make_shared<LinkLine>(bytesPerSecond);
    std::vector<std::unique_ptr<LatencyProxy>> proxies;
    // The control port gets the first proxy, then every passive port from first to last inclusive
    // gets one, all over the same line.
    for (quint16 port : {control})
        proxies.push_back(
            std::make_unique<LatencyProxy>(port, oneWay, ProxyOptions{port, "127.0.0.2", line}));
    for (int port = first; port <= last; ++port)
        proxies.push_back(std::make_unique<LatencyProxy>(quint16(port), oneWay,
                                                         ProxyOptions{quint16(port), "127.0.0.2", line}));

    const QString folder = QStringLiteral("bench-%1").arg(QRandomGenerator::global()->generate());
    UploadOptions options;
    options.parallel = parallel;
    options.caFile = tls ? env("PAVORA_BENCH_TLS_CA") : QString();
    // A host name of the certificate: 127.0.0.1 is one of them.
    const QString server = (tls ? QStringLiteral("127.0.0.1:%1/%2") : QStringLiteral("ftp://127.0.0.1:%1/%2"))
                               .arg(control)
                               .arg(folder);
    const PictureSettings settings{server, QStringLiteral("pavora"), QStringLiteral("resim-parola"),
                                   local.path()};
    PicturePass pass(QDir(state.path()).filePath(QStringLiteral("Pavora.GORSEL")), options);

    PictureBench bench;
    // Both passes share one PicturePass and state file; only the first pass's error throws, and
    // the second's is returned in the result.
    bench.first = timedPass(pass, settings, *line);
    bench.again = timedPass(pass, settings, *line);
    if (!bench.first.error.isEmpty())
        throw std::runtime_error(bench.first.error.toStdString());
    // Each expected file must exist in the server's folder and match its original bytes exactly.
    QDir arrived(QDir(serverRoot).filePath(folder));
    for (int i = 0; i < files; ++i) {
        QFile file(arrived.filePath(QStringLiteral("P%1.jpg").arg(i, 4, 10, QLatin1Char('0'))));
        if (!file.open(QIODevice::ReadOnly) || file.readAll() != contents[size_t(i)])
            throw std::runtime_error("a picture did not arrive whole: " + file.fileName().toStdString());
    }
    // The server-side folder is removed only when every file has matched.
    arrived.removeRecursively();
    return bench;
}

} // namespace pavora::bench
