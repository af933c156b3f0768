#include "productsync.h"

namespace pavora {

ProductSync::ProductSync(DataComponents& data, SyncHost& host)
    : m_push(data, host), m_cycle(data, host, m_push), m_catalogue(data, host)
{
}

} // namespace pavora
