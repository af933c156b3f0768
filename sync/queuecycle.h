#pragma once

#include "datacomponents.h"
#include "productpush.h"
#include "synchost.h"

namespace pavora {

// The change-queue cycle (the main window's Timer1 tick, the headless agent's tick): the codes the ERP
// queued in SENK, their stock cards into the stock-card list, the web connection made afresh with the
// window's web account, and one push run over the list.
class QueueCycle
{
public:
    QueueCycle(DataComponents& data, SyncHost& host, ProductPush& push)
        : m_data(data), m_host(host), m_push(push)
    {
    }

    // While a push run is in progress it does nothing at all.
    void run();

    // The automatic switch's new state (the main window's ToggleSwitch1 click): starts or stops
    // ActivityIndicator2 and returns whether Timer1 is to be enabled.
    bool switchAutoSync(bool on, bool erpOpen);

private:
    DataComponents& m_data;
    SyncHost& m_host;
    ProductPush& m_push;
};

} // namespace pavora
