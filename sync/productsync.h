#pragma once

#include "datacomponents.h"
#include "synchost.h"

#include <QSet>
#include <QString>
#include <vector>

namespace pavora {

// The values the push writes for one stock card, as read from the ERP (the time stamp aside, which is
// taken at each write). Two reads of a card that give equal values need no second write.
struct CardValues
{
    QString kod, aciklama, grup, birim, ozelKod1, ozelKod2, ozelKod3, ozelKod4;
    double fiyat = 0, fiyat2 = 0, miktar = 0, kdvOran = 0, kdvKod = 0;
    bool b2b = false;

    // The current row of a stock-card result; `priceList` picks the web price's source column.
    static CardValues read(const Query& source, const QString& priceList);
    bool operator==(const CardValues&) const = default;
};

// The product push, the change-queue cycle and the bulk web commands of the main window. Every method
// runs on the user-interface thread and raises errors to its caller, the window's guarded handler.
class ProductSync
{
public:
    ProductSync(DataComponents& data, SyncHost& host);
    ProductSync(const ProductSync&) = delete;
    ProductSync& operator=(const ProductSync&) = delete;

    // SpeedButton1's captions.
    static QString idleCaption();    // "Başlat"
    static QString runningCaption(); // "Durdur"

    // DataTransfer, SpeedButton1's click: when idle, one whole run over qUrunKart1 from its current row
    // to its end, returning when the run has ended; during a run, the stop request, returning at once.
    // A run that fails returns to idle before the error leaves it.
    void dataTransfer();

    // One change-queue cycle (the main window's Timer1 tick). While a push run is in progress it does
    // nothing at all.
    void runQueueCycle();

    // The automatic switch's new state (the main window's ToggleSwitch1 click): starts or stops
    // ActivityIndicator2 and returns whether Timer1 is to be enabled.
    bool switchAutoSync(bool on, bool erpOpen);

    void sendAll();    // mrnleriGnder1Click, "Tümü Ürünleri Gönder"
    void deleteAll();  // RUNCATEUrunlist1Click, "Tüm Ürünleri Sil"
    void sendGroups(); // mGruplarGnder1Click, "Tüm Grupları Gönder"

    // True from the start of a push run to its end, also when it ends in an error; unlike the caption,
    // which a stop request resets while the run still finishes its row.
    bool runInProgress() const { return m_running; }
    // Ends a run in progress as a stop request does, at its next card; nothing when no run is going
    // or it was already asked to stop.
    void stopRun();
    // Throws an Error while a run is in progress: for commands that would reopen the stock-card query
    // or close a connection under the run (the browser's search, the connect toggle).
    void requireNoRun() const;

    // Reads the cards just sent and dequeued once more from the ERP and returns, for each card whose
    // values now differ from those sent, its current values, in the order of `sent`. A change that
    // the ERP committed before the dequeue lost its queue row to it but shows in this read; one
    // committed later kept its queue row. So what this returns is all that is left to send, and it
    // must be written and dequeued again (and read again) before the run moves on. One statement,
    // whatever the number of cards.
    std::vector<CardValues> changedSinceSent(const std::vector<CardValues>& sent, const QString& priceList);

private:
    void run();
    void stopRequest();
    void pump();
    void sendCurrentRow();
    void writeCard(const CardValues& card);
    void dequeue(const QString& kod);
    // Called inside the handler of a lock conflict in a dequeue (which the connection has rolled back):
    // true when the cards are left queued for the next tick with one log line; false when conflicts
    // have gone on for so long that the error is to be shown.
    bool leaveForNextTick(const ErpLockConflict& conflict, const QStringList& codes);
    void rollBack(Query& web);

    // The batched push (Settings.TopluGonderim): the same end state as sendCurrentRow card by card.
    struct BatchCard
    {
        QString kod;
        QString values;  // the written values as SQL literals, all but the time stamp
        QByteArray read; // the source cells they come from, as fetched: what a re-read compares
    };
    void runBatches();
    std::vector<BatchCard> nextBatch(const QString& priceColumn);
    std::vector<BatchCard> dequeueBatch(const std::vector<BatchCard>& cards, const QString& priceColumn);
    // Appends to `again` the cards of these codes whose values now differ from every one sent.
    void changedCards(Query& queue, const QStringList& codes, const QSet<QByteArray>& sent,
                      const QString& priceColumn, std::vector<BatchCard>& again) const;
    void writeBatch(const std::vector<BatchCard>& cards);
    QStringList batchScript(const std::vector<BatchCard>& cards) const;
    void finishBatch();
    void rewriteChanged(std::vector<BatchCard>& batch, std::vector<BatchCard> again,
                        const QString& priceColumn);
    // The source's columns of the written values, by index into its result.
    static std::vector<int> batchSourceColumns(const Query& query, const QString& priceColumn);
    QString batchValues(const ResultSet& rows, int row, const std::vector<int>& columns) const;
    BatchCard batchCard(const ResultSet& rows, int row, const std::vector<int>& columns) const;

    DataComponents& m_data;
    SyncHost& m_host;
    bool m_running = false;
    int m_lockConflicts = 0; // in a row, without a dequeue that went through between them
};

} // namespace pavora
