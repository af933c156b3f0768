#pragma once

#include "cardcolumns.h"
#include "datacomponents.h"
#include "productpush.h"
#include "queuecycle.h"
#include "synchost.h"
#include "webcatalogue.h"

#include <QString>
#include <vector>

namespace pavora {

// The product synchronisation of the main window (and of the headless agent): the push, the
// change-queue cycle and the bulk web commands, each a part of its own, under the names the window's
// handlers call. Every method runs on the user-interface thread and raises errors to its caller, the
// window's guarded handler.
class ProductSync
{
public:
    ProductSync(DataComponents& data, SyncHost& host);
    ProductSync(const ProductSync&) = delete;
    ProductSync& operator=(const ProductSync&) = delete;

    // SpeedButton1's captions.
    static QString idleCaption() { return ProductPush::captionFor(RunState::Idle); }       // "Başlat"
    static QString runningCaption() { return ProductPush::captionFor(RunState::Running); } // "Durdur"

    // DataTransfer, SpeedButton1's click: when idle, one whole run over the stock-card list from its
    // current row to its end, returning when the run has ended; during a run, the stop request,
    // returning at once. A run that fails returns to idle before the error leaves it.
    void dataTransfer() { m_push.dataTransfer(); }

    // One change-queue cycle (the main window's Timer1 tick). While a push run is in progress it does
    // nothing at all.
    void runQueueCycle() { m_cycle.run(); }

    // The automatic switch's new state (the main window's ToggleSwitch1 click): starts or stops
    // ActivityIndicator2 and returns whether Timer1 is to be enabled.
    bool switchAutoSync(bool on, bool erpOpen) { return m_cycle.switchAutoSync(on, erpOpen); }

    void sendAll() { m_push.dataTransfer(); }       // mrnleriGnder1Click, "Tümü Ürünleri Gönder"
    void deleteAll() { m_catalogue.deleteAll(); }   // RUNCATEUrunlist1Click, "Tüm Ürünleri Sil"
    void sendGroups() { m_catalogue.sendGroups(); } // mGruplarGnder1Click, "Tüm Grupları Gönder"

    RunState runState() const { return m_push.state(); }
    // True from the start of a push run to its end, also when it ends in an error or was asked to stop;
    // unlike the caption, which a stop request resets while the run still finishes its card.
    bool runInProgress() const { return m_push.state() != RunState::Idle; }
    // Ends a run in progress as a stop request does, at its next card; nothing when no run is going
    // or it was already asked to stop.
    void stopRun() { m_push.stopRun(); }
    // Throws an Error while a run is in progress: for commands that would reopen the stock-card list
    // or close a connection under the run (the browser's search, the connect toggle).
    void requireNoRun() const { m_push.requireNoRun(); }

    // See ProductPush::changedSinceSent.
    std::vector<CardValues> changedSinceSent(const std::vector<CardValues>& sent, const QString& priceList)
    {
        return m_push.changedSinceSent(sent, priceList);
    }

private:
    ProductPush m_push;
    QueueCycle m_cycle;
    WebCatalogue m_catalogue;
};

} // namespace pavora
