#pragma once

#include "erpconnection.h"
#include "query.h"
#include "webconnection.h"

namespace pavora {

// The 47 declared columns of the stock-card view, in order.
const QStringList& stockCardFields();

// The non-visual data components of the main window, named by their role. The window owns one and
// keeps the names of its form components as references to these (ADOConnection1 is `erp`, qUrunKart1
// is `stockCards`, ...); each query's object name, which its errors carry, is that component's name.
// Tests and benchmarks make their own without any widget.
struct DataComponents
{
    DataComponents();

    ErpConnection erp; // ADOConnection1
    WebConnection web; // FDConnection1

    // The stock-card list the push walks and the product browser shows.
    Query stockCards{erp, QStringLiteral("qUrunKart1")};
    // The change-queue cycle's reads of SENK.
    Query queueScan{erp, QStringLiteral("ADOQuery1")};
    // The push's dequeue from SENK, and the batched push's re-read in the same transaction.
    Query dequeue{erp, QStringLiteral("ADOQuery2")};
    // The ERP's groups for "Tüm Grupları Gönder".
    Query erpGroups{erp, QStringLiteral("qGrup1")};
    // The push's read of the cards it has just sent, after their dequeue.
    Query cardReread{erp, QStringLiteral("qUrunKart2")};

    // The push's and the bulk commands' statements on the web.
    Query webStatement{web, QStringLiteral("FDQuery1")};
    // The orders and their lines for the XML export.
    Query webOrders{web, QStringLiteral("FDQuery2")};
    Query webOrderLines{web, QStringLiteral("FDQuery3")};
};

} // namespace pavora
