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
// batches sized for the web server's packet (PushSettings::batchCards, or up to a cap of its own),
// each one script on the web and one dequeue with its re-read on the ERP, there in statements of at
// most 500 codes. The end state is that of the card-by-card push.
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
    // Cards read from the source, and where they leave it.
    struct Batch
    {
        int first = 0;
        QString price; // the price column they were read with
        std::vector<BatchCard> cards;
        bool atEnd = false; // the source past its last row afterwards
        int end = 0;        // otherwise the row it stands on
        void standAfter(Query& source) const;
    };
    struct Limits
    {
        int cards = 0;
        qsizetype bytes = 0;
    };
    Batch readBatch(const QString& priceColumn);
    void changedCards(const QStringList& codes, const QSet<QByteArray>& sent, const QString& priceColumn,
                      std::vector<BatchCard>& again) const;
    std::vector<BatchCard> dequeueBatch(const std::vector<BatchCard>& cards, const QString& priceColumn);
    void writeBatch(const std::vector<BatchCard>& cards);
    QStringList batchScript(const std::vector<BatchCard>& cards) const;
    void finishBatch();
    void rewriteChanged(std::vector<BatchCard>& batch, std::vector<BatchCard> again,
                        const QString& priceColumn);
    BatchCard batchCard(const ResultSet& rows, int row, const CardSource& source) const;

    DataComponents& m_data;
    SyncHost& m_host;
    DequeueConflicts& m_conflicts;
    Limits m_limits;
};

} // namespace pavora
