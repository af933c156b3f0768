#include "pumpclock.h"

#include <QDeadlineTimer>

namespace pavora::pumpclock {

namespace {
TickSource g_source;
quint32 g_deadline = 0;
} // namespace

quint32 tickCount()
{
    if (g_source)
        return g_source();
    // The monotonic clock counts from system start, like the system tick count; keep its low 32 bits.
    return quint32(quint64(QDeadlineTimer::current(Qt::PreciseTimer).deadline()));
}

TickSource setTickSource(TickSource source)
{
    std::swap(g_source, source);
    return source;
}

quint32 deadline()
{
    return g_deadline;
}

void setDeadline(quint32 tick)
{
    g_deadline = tick;
}

} // namespace pavora::pumpclock
