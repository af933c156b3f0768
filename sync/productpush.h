#pragma once

#include "batchwriter.h"
#include "cardcolumns.h"
#include "datacomponents.h"
#include "erpdequeue.h"
#include "synchost.h"

#include <QString>
#include <vector>

namespace pavora {

// Where a push run stands. Stopping: asked to stop, the run still sends the last card of its list.
enum class RunState
{
    Idle,
    Running,
    Stopping
};

// The product push: one run over the stock-card list from its current row to its end, card by card or
// in batches, with the window's events let in every 500 ms. The run owns its place in the list: a row
// change made by anyone else while events run (a click in the browser's grid) does not move it, and
// the list is put back on the run's row. A stop request is a state the run looks at after each pump.
class ProductPush
{
public:
    ProductPush(DataComponents& data, SyncHost& host)
        : m_data(data), m_host(host), m_conflicts(host), m_batches(data, host, m_conflicts)
    {
    }
    ProductPush(const ProductPush&) = delete;
    ProductPush& operator=(const ProductPush&) = delete;

    // SpeedButton1's caption for a state: "Durdur" while running, "Başlat" otherwise (a stopping run
    // shows idle at once, while it still finishes its card).
    static QString captionFor(RunState state);
    RunState state() const { return m_state; }

    // Idle: one whole run, returning when it has ended, idle again however it ends. Otherwise a stop
    // request, returning at once.
    void dataTransfer();
    // A running run stops at its next card; nothing otherwise.
    void stopRun();
    // Throws an Error while a run is in progress.
    void requireNoRun() const;

    // Reads the cards just sent and dequeued once more from the ERP and returns, for each card whose
    // values now differ from those sent, its current values, in the order of `sent`. A change that
    // the ERP committed before the dequeue lost its queue row to it but shows in this read; one
    // committed later kept its queue row. So what this returns is all that is left to send, and it
    // must be written and dequeued again (and read again) before the run moves on. One statement,
    // whatever the number of cards.
    std::vector<CardValues> changedSinceSent(const std::vector<CardValues>& sent, const QString& priceList);

private:
    void setState(RunState state);
    void run();
    void sendCards();
    int resume(int row);
    void pump();
    void sendCurrentRow();
    void writeCard(const CardValues& card);
    void dequeue(const QString& kod);

    DataComponents& m_data;
    SyncHost& m_host;
    DequeueConflicts m_conflicts;
    BatchWriter m_batches;
    RunState m_state = RunState::Idle;
};

} // namespace pavora
