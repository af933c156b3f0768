#pragma once

#include "erpconnection.h"
#include "synchost.h"

#include <QStringList>

namespace pavora {

// Takes sent cards off the queue only if the ERP still holds the values sent: `dequeue` and `reread`
// (which returns what differs from what was sent) run as one ERP transaction, committed when nothing
// differs and rolled back otherwise, so the queue rows come back and stay until a later write of the
// newer values is confirmed the same way. A write of them that fails then leaves the card queued.
// Under READ COMMITTED (SQL Server's default) this leaves no window: a change the ERP committed before
// our DELETE had its queue row deleted by it and is visible to the re-read that follows, so we roll
// back; a change committed after the DELETE keeps its queue row whatever we do. (Under REPEATABLE READ
// the re-read's snapshot is taken at the re-read, after the DELETE: the same holds.) Any error inside
// rolls back as well, and the queue is as it was before the dequeue. On a queue table without
// transactions the rollback cannot bring the rows back: a failing re-write then loses the change's
// queue row as a plain dequeue would.
template <typename Dequeue, typename Reread>
auto dequeueUnlessChanged(ErpConnection& erp, Dequeue&& dequeue, Reread&& reread)
{
    ErpTransaction transaction(erp);
    dequeue();
    auto changed = reread();
    if (changed.empty())
        transaction.commit();
    else
        // Before the next web write, so that no lock on the queue is held across it.
        transaction.rollBack();
    return changed;
}

// Lock conflicts in dequeues (ErpLockConflict, which the connection has rolled back), counted in a row
// across both ways of pushing.
class LockConflicts
{
public:
    explicit LockConflicts(SyncHost& host) : m_host(host) {}

    // Called inside the handler of a lock conflict: true when the cards are left queued for the next
    // tick with one log line (the ERP user wins); false when conflicts have gone on for so long (about
    // a minute of queue ticks) that no user's edit explains them and the error is to be shown.
    bool leaveForNextTick(const ErpLockConflict& conflict, const QStringList& codes)
    {
        if (++m_inARow >= shownAfter) {
            m_inARow = 0;
            return false;
        }
        // The server's message stays in the log, on the same line.
        m_host.addLog(
            QStringLiteral("ERP kaydı kilitli, bir sonraki turda gönderilecek: %1 (%2)")
                .arg(codes.size() == 1 ? codes.front() : QStringLiteral("%1 ürün").arg(codes.size()),
                     conflict.message().section(u'\n', 0, 0)));
        return true;
    }
    // A dequeue went through.
    void reset() { m_inARow = 0; }

private:
    static constexpr int shownAfter = 12;
    SyncHost& m_host;
    int m_inARow = 0;
};

} // namespace pavora
