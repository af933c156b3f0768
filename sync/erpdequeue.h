#pragma once

#include "erpconnection.h"
#include "feedback.h"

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
// Lock conflicts in a dequeue (an ERP user's lock won and the connection has rolled the dequeue back):
// the cards stay queued for the next tick with one log line, until so many have come in a row (about
// a minute of queue ticks) that no ERP user's edit explains them and the user is to be told.
class DequeueConflicts
{
public:
    explicit DequeueConflicts(Feedback& host) : m_host(host) {}
    // Called inside the handler of a conflict: true when the cards are left queued for the next tick
    // with one log line; false when conflicts have gone on for so long that the error is to be shown.
    bool leaveForNextTick(const ErpLockConflict& conflict, const QStringList& codes);
    // A dequeue went through.
    void reset() { m_inARow = 0; }

private:
    Feedback& m_host;
    int m_inARow = 0;
};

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

} // namespace pavora
