#pragma once

#include <QDateTime>
#include <functional>

namespace pavora::stampclock {

// The time the push writes into a web row (GuncellemeTarihi): the local time, unless replaced.
using Source = std::function<QDateTime()>;

QDateTime now();
// Replaces the source for the whole process (an empty source restores the system's); returns the
// previous one. Tests use it to know the stamp a write carries.
Source setSource(Source source);

} // namespace pavora::stampclock
