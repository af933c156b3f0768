/*
 * Guards doOpen and doClose so repeated calls do nothing.
 */
#include "connection.h"

namespace pavora {

void Connection::open()
{
    if (m_open)
        return;
    doOpen();
    m_open = true;
    if (m_afterConnect)
        m_afterConnect();
}

void Connection::close()
{
    if (!m_open)
        return;
    // Cleared first: a doClose that throws still leaves it closed.
    m_open = false;
    doClose();
}

} // namespace pavora
