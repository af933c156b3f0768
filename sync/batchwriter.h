#pragma once

#include "cardcolumns.h"
#include "datacomponents.h"
#include "erpdequeue.h"
#include "synchost.h"

#include <QSet>
#include <QStringList>
#include <functional>
#include <vector>

namespace pavora {

// The batched push (Settings.TopluGonderim): the stock-card list from its current row to its end, in
// batches of up to 500 cards, each one script on the web and one dequeue with its re-read on the ERP.
// The end state is that of the card-by-card push.
class BatchWriter
{
public:
    // Called before every batch with the row the run stands on: lets window events run and returns the
    // row to go on from, the source standing on it (the push's pump; see ProductPush::resume).
    using Resume = std::function<int(int row)>;

    BatchWriter(DataComponents& data, SyncHost& host, DequeueConflicts& conflicts)
        : m_data(data), m_host(host), m_conflicts(conflicts)
    {
    }

    void run(const Resume& resume);

private:
    struct BatchCard
    {
        QString kod;
        QString values;  // the written values as SQL literals, all but the time stamp
        QByteArray read; // the source cells they come from, as fetched: what a re-read compares
    };
    std::vector<BatchCard> nextBatch(const QString& priceColumn);
    std::vector<BatchCard> dequeueBatch(const std::vector<BatchCard>& cards, const QString& priceColumn);
    void writeBatch(const std::vector<BatchCard>& cards);
    QStringList batchScript(const std::vector<BatchCard>& cards) const;
    void finishBatch();
    void rewriteChanged(std::vector<BatchCard>& batch, std::vector<BatchCard> again,
                        const QString& priceColumn);
    BatchCard batchCard(const ResultSet& rows, int row, const CardSource& source) const;
    // Appends to `again` the cards of these codes whose values now differ from every one sent.
    void changedCards(Query& queue, const QStringList& codes, const QSet<QByteArray>& sent,
                      const QString& priceColumn, std::vector<BatchCard>& again) const;

    DataComponents& m_data;
    SyncHost& m_host;
    DequeueConflicts& m_conflicts;
};

} // namespace pavora
