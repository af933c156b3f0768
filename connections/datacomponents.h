#pragma once

#include "erpconnection.h"
#include "query.h"
#include "webconnection.h"

namespace pavora {

// The 47 declared columns of the stock-card view, in order.
const QStringList& stockCardFields();

// The main window's non-visual data components, named as on the window. The window owns one; tests
// and benchmarks make their own without any widget.
struct DataComponents
{
    DataComponents();

    ErpConnection ADOConnection1;
    WebConnection FDConnection1;

    Query qUrunKart1{ADOConnection1, QStringLiteral("qUrunKart1")};
    Query ADOQuery1{ADOConnection1, QStringLiteral("ADOQuery1")};
    Query ADOQuery2{ADOConnection1, QStringLiteral("ADOQuery2")};
    Query qGrup1{ADOConnection1, QStringLiteral("qGrup1")};
    // The push's read of the cards it has just sent, after their dequeue.
    Query qUrunKart2{ADOConnection1, QStringLiteral("qUrunKart2")};

    Query FDQuery1{FDConnection1, QStringLiteral("FDQuery1")};
    Query FDQuery2{FDConnection1, QStringLiteral("FDQuery2")};
    Query FDQuery3{FDConnection1, QStringLiteral("FDQuery3")};
};

} // namespace pavora
