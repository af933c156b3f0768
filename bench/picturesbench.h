#pragma once

#include <QString>
#include <QtGlobal>
#include <chrono>

namespace pavora::bench {

struct PictureRun
{
    int uploaded = 0;
    double seconds = 0;
    quint64 bytesUp = 0, bytesDown = 0; // what crossed the line, both connections' kinds
    QString error;
};

struct PictureBench
{
    PictureRun first; // every picture new
    PictureRun again; // the next tick, nothing changed
};

// Uploads `files` pictures of `fileBytes` random bytes each to the private FTP server (scripts/bench:
// PAVORA_BENCH_FTP_PORT, _PASV_FIRST, _PASV_LAST on 127.0.0.2, _ROOT, PAVORA_BENCH_TLS_CA) through
// proxies on 127.0.0.1 that share one line of `bytesPerSecond` each way and `oneWay` delay, with
// `parallel` connections; explicit TLS (a bare host) or plain FTP. Then one more pass over the same
// folder. Checks that every file arrived whole; throws std::runtime_error otherwise.
PictureBench benchPictures(int files, int fileBytes, int parallel, bool tls, std::chrono::microseconds oneWay,
                           double bytesPerSecond);

} // namespace pavora::bench
