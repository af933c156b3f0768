/*
 * Supplies the write time stamp from one process-wide replaceable source, falling back to local
 * time.
 */
#include "stampclock.h"

namespace pavora::stampclock {

namespace {
Source g_source;
} // namespace

QDateTime now()
{
    return g_source ? g_source() : QDateTime::currentDateTime();
}

Source setSource(Source source)
{
    // The swap leaves the previous source in the parameter, which is returned.
    std::swap(g_source, source);
    return source;
}

} // namespace pavora::stampclock
