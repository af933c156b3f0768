#pragma once

#include <QtGlobal>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace pavora::bench {

// A line of limited bandwidth that connections through one or more proxies share: in each direction
// one chunk crosses it at a time, at `bytesPerSecond`, and it counts what it carried.
class LinkLine
{
public:
    using Clock = std::chrono::steady_clock;
    explicit LinkLine(double bytesPerSecond) : m_rate(bytesPerSecond) {}

    // When a chunk of `bytes`, ready to go at `now`, has crossed the line (before the line's delay).
    Clock::time_point cross(bool up, std::size_t bytes, Clock::time_point now);
    quint64 bytesUp() const { return m_up; }     // client to server
    quint64 bytesDown() const { return m_down; } // server to client

private:
    double m_rate;
    std::mutex m_mutex;
    Clock::time_point m_freeUp, m_freeDown;
    std::atomic<quint64> m_up{0}, m_down{0};
};

struct ProxyOptions
{
    quint16 listenPort = 0;                 // 0: any free port
    const char* upstreamHost = "127.0.0.1"; // an IPv4 address
    std::shared_ptr<LinkLine> line;         // none: no bandwidth limit, nothing counted
};

// A TCP forwarder on 127.0.0.1 that holds every chunk of data for a fixed time in each direction, so a
// client on loopback sees the round trip of a distant server (the kernel here has no netem). Data keeps
// its order and is not throttled: chunks in flight overlap, as on a long line.
class LatencyProxy
{
public:
    // Listens on a free port of 127.0.0.1 and forwards every connection to 127.0.0.1:upstreamPort.
    LatencyProxy(quint16 upstreamPort, std::chrono::microseconds oneWayDelay, ProxyOptions options = {});
    ~LatencyProxy();
    LatencyProxy(const LatencyProxy&) = delete;
    LatencyProxy& operator=(const LatencyProxy&) = delete;

    quint16 port() const { return m_port; }

private:
    struct Link;
    void acceptLoop();

    quint16 m_upstream;
    std::chrono::microseconds m_delay;
    ProxyOptions m_options;
    int m_listener = -1;
    quint16 m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_acceptor;
    std::mutex m_mutex;
    std::vector<std::unique_ptr<Link>> m_links;
};

} // namespace pavora::bench
