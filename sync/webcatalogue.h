#pragma once

#include "datacomponents.h"
#include "synchost.h"

namespace pavora {

// The bulk web commands of the "Tanımlar" menu that replace or empty web tables.
class WebCatalogue
{
public:
    WebCatalogue(DataComponents& data, SyncHost& host) : m_data(data), m_host(host) {}

    void deleteAll();  // "Tüm Ürünleri Sil": the web products of the firm number
    void sendGroups(); // "Tüm Grupları Gönder": the web's groups replaced by the ERP's, all or nothing

private:
    void rollBack(Query& web);

    DataComponents& m_data;
    SyncHost& m_host;
};

} // namespace pavora
