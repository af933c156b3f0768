#pragma once

#include "feedback.h"
#include "logins.h"

#include <QString>
#include <QStringList>

namespace pavora {

// The settings the push follows.
struct PushSettings
{
    // Settings.ListeFiyati: the ERP price published as the web price (Fiyat1, Fiyat2 or Fiyat3).
    QString priceList;
    // Settings.TopluGonderim is "1": the push sends batches of cards (BatchWriter).
    bool batched = false;
    // The most cards in one batch; 0: as many as the web server's packet size allows, up to
    // BatchWriter's own cap (what the agent uses; tests and benchmarks set other sizes).
    int batchCards = 0;
};

// What the product synchronisation needs of the main window besides the feedback channels. The window
// implements it on its widgets; tests implement it with a recording class.
class SyncHost : public Feedback
{
public:
    // SpeedButton1's caption, the push's visible run state ("Başlat" when idle, "Durdur" during a run),
    // set by the push from its state; the push never reads it back.
    virtual void setRunCaption(const QString& caption) = 0;

    // What the push reads of the settings: at the start of every run and every cycle, the price list
    // again for every card. Both hosts read it from their settings with pushSettingsFrom(), in app/.
    virtual PushSettings pushSettings() const = 0;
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
