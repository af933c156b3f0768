#include "erpdequeue.h"

namespace pavora {

namespace {
const int lockConflictsShown = 12;
} // namespace

bool DequeueConflicts::leaveForNextTick(const ErpLockConflict& conflict, const QStringList& codes)
{
    if (++m_inARow >= lockConflictsShown) {
        m_inARow = 0;
        return false;
    }
    // The ERP user wins: the dequeue was rolled back, the cards stay queued and go again at the next
    // tick. The server's message stays in the log, on the same line.
    m_host.addLog(QStringLiteral("ERP kaydı kilitli, bir sonraki turda gönderilecek: %1 (%2)")
                      .arg(codes.size() == 1 ? codes.front() : QStringLiteral("%1 ürün").arg(codes.size()),
                           conflict.message().section(u'\n', 0, 0)));
    return true;
}

} // namespace pavora
