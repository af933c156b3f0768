#pragma once

#include <QtGlobal>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace pavora::bench {

// A TCP forwarder on 127.0.0.1 that holds every chunk of data for a fixed time in each direction, so a
// client on loopback sees the round trip of a distant server (the kernel here has no netem). Data keeps
// its order and is not throttled: chunks in flight overlap, as on a long line.
class LatencyProxy
{
public:
    // Listens on a free port of 127.0.0.1 and forwards every connection to 127.0.0.1:upstreamPort.
    LatencyProxy(quint16 upstreamPort, std::chrono::microseconds oneWayDelay);
    ~LatencyProxy();
    LatencyProxy(const LatencyProxy&) = delete;
    LatencyProxy& operator=(const LatencyProxy&) = delete;

    quint16 port() const { return m_port; }

private:
    struct Link;
    void acceptLoop();

    quint16 m_upstream;
    std::chrono::microseconds m_delay;
    int m_listener = -1;
    quint16 m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_acceptor;
    std::mutex m_mutex;
    std::vector<std::unique_ptr<Link>> m_links;
};

} // namespace pavora::bench
