/*
 * Forwards loopback TCP connections to an upstream port with an added one-way delay and, when a
 * LinkLine is given, a bandwidth limit. The constructor binds a listener and runs acceptLoop on
 * its own thread. Each accepted client gets a fresh upstream connection and a Link, whose reader
 * threads stamp every received chunk with a delivery time and whose writer threads send it when
 * that time comes. The one LinkLine passed to every link carries all their chunks through a single
 * up and a single down line.
 */
#include "latencyproxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <stdexcept>
#include <string>

namespace pavora::bench {

namespace {

using Clock = std::chrono::steady_clock;

[[noreturn]] void sysFail(const char* what)
{
    throw std::runtime_error(std::string("latency proxy: ") + what + ": " + std::strerror(errno));
}

sockaddr_in loopback(quint16 port, const char* host = "127.0.0.1")
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    ::inet_pton(AF_INET, host, &a.sin_addr);
    return a;
}

void noDelay(int fd)
{
    // Small request packets must leave at once, as the client's own socket sends them.
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

} // namespace

LinkLine::Clock::time_point LinkLine::cross(bool up, std::size_t bytes, Clock::time_point now)
{
    (up ? m_up : m_down) += bytes;
    // A chunk starts at the later of now and the moment the line is free, then holds the line for
    // bytes/m_rate seconds: at 1,000,000 bytes per second a 500-byte chunk adds 0.5 ms.
    std::lock_guard lock(m_mutex);
    Clock::time_point& free = up ? m_freeUp : m_freeDown;
    free = std::max(free, now) +
           std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(double(bytes) / m_rate));
    return free;
}

// One forwarded connection: a reader and a writer thread per direction. The reader stamps each chunk
// with its delivery time; the writer sends it once that time has come.
struct LatencyProxy::Link
{
    struct Chunk
    {
        Clock::time_point due;
        std::string bytes; // empty: the sender closed its side
    };

    struct Direction
    {
        int from = -1, to = -1;
        std::mutex mutex;
        std::condition_variable ready;
        std::deque<Chunk> queue;
        bool stop = false;
        std::thread reader, writer;
    };

    int client = -1, server = -1;
    Direction up, down; // client -> server, server -> client
    // Threads of this link that have returned: at four the link is over and may be dropped, so a
    // proxy that forwards thousands of short connections does not keep them all.
    std::atomic<int> ended{0};
    // Counts a thread as ended when its lambda returns, so ended reaches 4 only once all four
    // threads have finished.
    struct Ends
    {
        std::atomic<int>& count;
        ~Ends() { ++count; }
    };

    Link(int clientFd, int serverFd, std::chrono::microseconds delay, std::shared_ptr<LinkLine> line)
        : client(clientFd), server(serverFd)
    {
        up.from = down.to = client;
        up.to = down.from = server;
        for (Direction* d : {&up, &down}) {
            const bool isUp = d == &up;
            d->reader = std::thread([this, d, delay, line, isUp] {
                Ends end{ended};
                read(*d, delay, line.get(), isUp);
            });
            d->writer = std::thread([this, d] {
                Ends end{ended};
                write(*d);
            });
        }
    }

    ~Link()
    {
        // stop is set under each direction's mutex so a writer waiting on ready cannot miss it;
        // the shutdowns then wake readers blocked in recv before the joins.
        for (Direction* d : {&up, &down}) {
            std::lock_guard lock(d->mutex);
            d->stop = true;
            d->ready.notify_all();
        }
        ::shutdown(client, SHUT_RDWR);
        ::shutdown(server, SHUT_RDWR);
        for (Direction* d : {&up, &down}) {
            d->reader.join();
            d->writer.join();
        }
        ::close(client);
        ::close(server);
    }

    static void read(Direction& d, std::chrono::microseconds delay, LinkLine* line, bool up)
    {
        char buffer[65536];
        for (;;) {
            // recv gives 0 when the sender closes and -1 on error; both become the empty closing
            // chunk.
            const ssize_t n = ::recv(d.from, buffer, sizeof buffer, 0);
            if (n < 0 && errno == EINTR)
                continue;
            // On a line of limited bandwidth a chunk leaves once the chunks before it have crossed.
            const Clock::time_point now = Clock::now();
            // Without a line, and for the closing chunk, the chunk carries only the fixed delay.
            const Clock::time_point sent = line && n > 0 ? line->cross(up, std::size_t(n), now) : now;
            Chunk chunk{sent + delay, n > 0 ? std::string(buffer, std::size_t(n)) : std::string()};
            std::lock_guard lock(d.mutex);
            d.queue.push_back(std::move(chunk));
            d.ready.notify_all();
            if (n <= 0)
                return;
        }
    }

    static void write(Direction& d)
    {
        for (;;) {
            Chunk chunk;
            {
                std::unique_lock lock(d.mutex);
                d.ready.wait(lock, [&] { return d.stop || !d.queue.empty(); });
                if (d.stop)
                    return;
                // Wait for the chunk's time; a stop request cuts the wait short.
                const Clock::time_point due = d.queue.front().due;
                // wait_until returns true only when stop is set; once the due time passes with no
                // stop, the front chunk is taken.
                if (d.ready.wait_until(lock, due, [&] { return d.stop; }))
                    return;
                chunk = std::move(d.queue.front());
                d.queue.pop_front();
            }
            // The empty chunk passes the close on as a half-close, so the other side sees end of
            // stream after all earlier bytes.
            if (chunk.bytes.empty()) {
                ::shutdown(d.to, SHUT_WR);
                return;
            }
            std::size_t sent = 0;
            // send may take only part of the chunk, so it loops until every byte is out;
            // MSG_NOSIGNAL makes a closed peer an error return instead of SIGPIPE, and the writer
            // then ends.
            while (sent < chunk.bytes.size()) {
                const ssize_t n =
                    ::send(d.to, chunk.bytes.data() + sent, chunk.bytes.size() - sent, MSG_NOSIGNAL);
                if (n < 0 && errno == EINTR)
                    continue;
                if (n <= 0)
                    return;
                sent += std::size_t(n);
            }
        }
    }
};

LatencyProxy::LatencyProxy(quint16 upstreamPort, std::chrono::microseconds oneWayDelay, ProxyOptions options)
    : m_upstream(upstreamPort), m_delay(oneWayDelay), m_options(std::move(options))
{
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listener < 0)
        sysFail("socket");
    // SO_REUSEADDR lets the proxy bind a port whose earlier connections are still in TIME_WAIT.
    const int one = 1;
    ::setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    // A listenPort of 0 lets the system pick a free port; getsockname below reads the bound port
    // into m_port.
    sockaddr_in any = loopback(m_options.listenPort);
    if (::bind(m_listener, reinterpret_cast<sockaddr*>(&any), sizeof any) != 0 ||
        ::listen(m_listener, 16) != 0) {
        ::close(m_listener);
        sysFail("bind");
    }
    socklen_t length = sizeof any;
    ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&any), &length);
    m_port = ntohs(any.sin_port);
    m_acceptor = std::thread([this] { acceptLoop(); });
}

LatencyProxy::~LatencyProxy()
{
    // acceptLoop checks m_stop at least every 100 ms through the poll timeout, so the join waits
    // about that long plus any upstream connect in progress.
    m_stop = true;
    m_acceptor.join();
    ::close(m_listener);
    std::lock_guard lock(m_mutex);
    // Clearing the links runs each Link destructor, which stops and joins its four threads and
    // closes both sockets.
    m_links.clear();
}

void LatencyProxy::acceptLoop()
{
    while (!m_stop) {
        pollfd p{m_listener, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0)
            continue;
        const int client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in target = loopback(m_upstream, m_options.upstreamHost);
        // When the upstream connect fails, the client's connection is closed at once.
        if (server < 0 || ::connect(server, reinterpret_cast<sockaddr*>(&target), sizeof target) != 0) {
            if (server >= 0)
                ::close(server);
            ::close(client);
            continue;
        }
        noDelay(client);
        noDelay(server);
        std::lock_guard lock(m_mutex);
        // Finished links are dropped only when a new one arrives, under the same mutex the
        // destructor takes.
        std::erase_if(m_links, [](const std::unique_ptr<Link>& link) { return link->ended == 4; });
        m_links.push_back(std::make_unique<Link>(client, server, m_delay, m_options.line));
    }
}

} // namespace pavora::bench
