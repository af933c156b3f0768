#pragma once

#include <QtGlobal>
#include <functional>

namespace pavora::pumpclock {

// The system tick count in milliseconds, 32 bits wide (it wraps after about 49.7 days).
using TickSource = std::function<quint32()>;

quint32 tickCount();
// Replaces the tick source for the whole process (an empty source restores the system's); returns the
// previous one. Tests use it to make the push's pumping deterministic.
TickSource setTickSource(TickSource source);

// The push's pump deadline, one value for the life of the process, shared by every run: 0 at start, so
// the first iteration of the first run always pumps.
quint32 deadline();
void setDeadline(quint32 tick);

} // namespace pavora::pumpclock
