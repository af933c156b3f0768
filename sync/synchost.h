#pragma once

#include "feedback.h"
#include "logins.h"

#include <QString>
#include <QStringList>

namespace pavora {

// What the product synchronisation needs of the main window besides the feedback channels. The window
// implements it on its widgets; tests implement it with a recording class.
class SyncHost : public Feedback
{
public:
    // SpeedButton1's caption, the push's visible run state: "Başlat" when idle, "Durdur" during a run.
    virtual QString runCaption() const = 0;
    virtual void setRunCaption(const QString& caption) = 0;

    // Settings.ListeFiyati: ComboBox1's current text, saved or not. Read afresh for every row.
    virtual QString priceList() const = 0;
    // Settings.TopluGonderim is "1": the push sends batches of cards (ProductSync::runBatches). Read once
    // at the start of every run and every cycle.
    virtual bool batchedPush() const { return false; }
    // Settings.QoFirma: Edit9's current text, saved or not.
    virtual QString firmNumber() const = 0;
    // The web account as last refreshed by the settings load.
    virtual WebLogin webLogin() const = 0;

    // Label1: the number of distinct queued codes found by the last tick.
    virtual void setQueueCount(const QString& text) = 0;

    // The web now holds these cards' newest values (a push wrote them): their pictures go up again.
    virtual void cardsWritten(const QStringList& kods) { Q_UNUSED(kods); }

    // Processes all pending window events. Handlers that run here (a tick, a menu command, the stop
    // request) run guarded, as from the event loop: nothing they raise comes out of this call.
    virtual void processEvents() = 0;
};

} // namespace pavora
