#include "ftpuploader.h"

#include "error.h"

#include <QFile>
#include <QUrl>

#include <algorithm>
#include <curl/curl.h>
#include <mutex>
#include <thread>

namespace pavora {

namespace {

void initCurlOnce()
{
    // Only when pictures are first uploaded: with no picture folder the library stays untouched.
    static std::once_flag once;
    std::call_once(once, [] {
        if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
            throw Error(QStringLiteral("FTP kütüphanesi başlatılamadı."));
    });
}

size_t readFromFile(char* buffer, size_t size, size_t count, void* file)
{
    const qint64 n = static_cast<QFile*>(file)->read(buffer, static_cast<qint64>(size * count));
    return n < 0 ? CURL_READFUNC_ABORT : static_cast<size_t>(n);
}

} // namespace

// One connection's handle, reused from file to file (it keeps its logged-in control connection), with
// what its current file needs.
struct FtpUploader::Slot
{
    CURL* easy = nullptr;
    QFile file;
    curl_slist* rename = nullptr;
    char error[CURL_ERROR_SIZE] = {};
};

struct FtpUploader::Impl
{
    std::vector<std::unique_ptr<Slot>> slots;
    int connections = 0; // at most this many at once: fewer once the server refused more
    QByteArray user, password, caFile;
};

FtpUploader::FtpUploader(FtpTarget target, QString user, QString password, UploadOptions options)
    : m_target(std::move(target)), m_impl(std::make_unique<Impl>())
{
    initCurlOnce();
    m_impl->user = user.toUtf8();
    m_impl->password = password.toUtf8();
    m_impl->caFile = options.caFile.toUtf8();
    for (int i = 0; i < std::max(1, options.parallel); ++i) {
        auto slot = std::make_unique<Slot>();
        CURL* e = slot->easy = curl_easy_init();
        if (!e)
            throw Error(QStringLiteral("FTP kütüphanesi başlatılamadı."));
        curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(e, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(e, CURLOPT_USERNAME, m_impl->user.constData());
        curl_easy_setopt(e, CURLOPT_PASSWORD, m_impl->password.constData());
        curl_easy_setopt(e, CURLOPT_READFUNCTION, &readFromFile);
        curl_easy_setopt(e, CURLOPT_READDATA, &slot->file);
        curl_easy_setopt(e, CURLOPT_ERRORBUFFER, slot->error);
        // Passive mode (EPSV, else PASV) is the library's default and stays so; the data connection
        // goes to the control connection's address whatever a PASV answer names (NAT'ed servers).
        curl_easy_setopt(e, CURLOPT_FTP_SKIP_PASV_IP, 1L);
        curl_easy_setopt(e, CURLOPT_FTP_CREATE_MISSING_DIRS, static_cast<long>(CURLFTP_CREATE_DIR_RETRY));
        curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT, static_cast<long>(options.connectTimeoutSeconds));
        curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, static_cast<long>(options.stallSeconds));
        curl_easy_setopt(e, CURLOPT_FTP_RESPONSE_TIMEOUT, static_cast<long>(options.stallSeconds));
        if (m_target.security != FtpTarget::Security::Plain) {
            // Explicit TLS is required, not merely tried: no login in clear if the server lacks it.
            curl_easy_setopt(e, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
            curl_easy_setopt(e, CURLOPT_FTPSSLAUTH, static_cast<long>(CURLFTPAUTH_TLS));
            if (!m_impl->caFile.isEmpty())
                curl_easy_setopt(e, CURLOPT_CAINFO, m_impl->caFile.constData());
        }
        m_impl->slots.push_back(std::move(slot));
    }
    m_impl->connections = int(m_impl->slots.size());
}

FtpUploader::~FtpUploader()
{
    for (auto& slot : m_impl->slots) {
        curl_easy_cleanup(slot->easy);
        curl_slist_free_all(slot->rename);
    }
}

QString FtpUploader::temporaryName(const QString& remoteName)
{
    return remoteName + QStringLiteral(".part");
}

void FtpUploader::upload(const std::vector<UploadItem>& items,
                         const std::function<void(size_t, const QString&)>& finished,
                         const std::function<bool()>& stop)
{
    // One thread per connection, each sending file after file over its own control connection. The
    // library's multi interface would share one thread, but it waits for an FTP transfer's closing
    // answers (226, then the rename) blocking, so the connections would take turns at every file end.
    std::mutex mutex; // guards what follows and the calls of `finished` and `stop`
    size_t next = 0;
    std::vector<size_t> again; // given back by a connection the server refused while others worked
    const size_t threads = std::min({m_impl->slots.size(), size_t(m_impl->connections), items.size()});
    size_t active = threads;
    size_t working = 0; // threads that sent a file whole
    auto work = [&](Slot& slot) {
        bool sent = false;
        for (;;) {
            size_t index = 0;
            {
                std::lock_guard lock(mutex);
                if ((again.empty() && next >= items.size()) || stop()) {
                    --active;
                    return;
                }
                if (!again.empty()) {
                    index = again.back();
                    again.pop_back();
                } else {
                    index = next++;
                }
            }
            const auto [code, error] = send(slot, items[index]);
            std::lock_guard lock(mutex);
            if (code == CURLE_OK && !sent) {
                sent = true;
                ++working;
            }
            const bool refused = code == CURLE_COULDNT_CONNECT || code == CURLE_LOGIN_DENIED ||
                                 code == CURLE_FTP_WEIRD_SERVER_REPLY || code == CURLE_OPERATION_TIMEDOUT;
            if (!refused) {
                finished(index, error);
                continue;
            }
            // A connection that cannot be had ends its thread rather than fail file after file (an
            // unreachable host would cost a time-out each). While other connections go on, they take
            // the file over (a host that allows fewer connections per account); the last one reports
            // it, and the files no thread took are left for the next pass.
            --active;
            if (active > 0)
                again.push_back(index);
            else
                finished(index, error);
            return;
        }
    };
    std::vector<std::thread> helpers;
    for (size_t i = 1; i < threads; ++i)
        helpers.emplace_back(work, std::ref(*m_impl->slots[i]));
    if (threads > 0)
        work(*m_impl->slots[0]);
    for (std::thread& t : helpers)
        t.join();
    // The server took fewer connections than were tried: later passes open no more than it took.
    if (working > 0 && working < threads)
        m_impl->connections = int(working);
}

std::pair<int, QString> FtpUploader::send(Slot& slot, const UploadItem& item)
{
    slot.file.setFileName(item.localPath);
    if (!slot.file.open(QIODevice::ReadOnly))
        return {CURLE_READ_ERROR, slot.file.errorString()};
    const QString temporary = temporaryName(item.remoteName);
    const QByteArray url =
        m_target.folderUrl.toUtf8() + QUrl::toPercentEncoding(temporary, QByteArrayLiteral("!$&'()*+,;=@"));
    curl_slist_free_all(slot.rename);
    slot.rename = nullptr;
    // After the transfer, on the same control connection: the whole file takes the picture's name.
    slot.rename = curl_slist_append(slot.rename, ("RNFR " + temporary).toUtf8().constData());
    slot.rename = curl_slist_append(slot.rename, ("RNTO " + item.remoteName).toUtf8().constData());
    slot.error[0] = 0;
    curl_easy_setopt(slot.easy, CURLOPT_URL, url.constData());
    curl_easy_setopt(slot.easy, CURLOPT_POSTQUOTE, slot.rename);
    curl_easy_setopt(slot.easy, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(slot.file.size()));
    const CURLcode code = curl_easy_perform(slot.easy);
    slot.file.close();
    if (code == CURLE_OK)
        return {code, QString()};
    return {code,
            slot.error[0] ? QString::fromUtf8(slot.error) : QString::fromUtf8(curl_easy_strerror(code))};
}

} // namespace pavora
