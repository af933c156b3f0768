/*
 * Defines the stock-card view's column list and sets up the data components: both stock-card
 * queries declare that list, and the web connection gets its start values. Those leave SrvTLS and
 * SrvSikistirma empty, so the start login is plain, and because SrvName is "localhost", which
 * namesThisMachine accepts, webCompression gives false for it.
 */
#include "datacomponents.h"

namespace pavora {

const QStringList& stockCardFields()
{
    // Built once, on the first call, as a function-local static whose initialisation C++ makes
    // thread-safe; every caller gets a reference to the same list.
    static const QStringList fields = {
        QStringLiteral("Id"),         QStringLiteral("Kod"),         QStringLiteral("Kod2"),
        QStringLiteral("Kod3"),       QStringLiteral("Kod4"),        QStringLiteral("Kod5"),
        QStringLiteral("Barkod"),     QStringLiteral("Aciklama"),    QStringLiteral("Birim"),
        QStringLiteral("Kdv"),        QStringLiteral("OzelKod"),     QStringLiteral("Onay"),
        QStringLiteral("Birim2"),     QStringLiteral("Birim3"),      QStringLiteral("Carp2"),
        QStringLiteral("Carp3"),      QStringLiteral("KdvKod"),      QStringLiteral("Fiyat1"),
        QStringLiteral("Fiyat2"),     QStringLiteral("Fiyat3"),      QStringLiteral("Giren"),
        QStringLiteral("Cikan"),      QStringLiteral("Miktar"),      QStringLiteral("AktifBirim1"),
        QStringLiteral("OzelKod2"),   QStringLiteral("OzelKod3"),    QStringLiteral("OzelKod4"),
        QStringLiteral("OzelKod5"),   QStringLiteral("OzelAcik5"),   QStringLiteral("OzelAcik4"),
        QStringLiteral("OzelAcik3"),  QStringLiteral("OzelAcik2"),   QStringLiteral("Min"),
        QStringLiteral("Max"),        QStringLiteral("Rafyeri"),     QStringLiteral("KayitNo"),
        QStringLiteral("IslemTipi"),  QStringLiteral("Islemli"),     QStringLiteral("Marj"),
        QStringLiteral("OrtaFiyat1"), QStringLiteral("OrtaFiyat3"),  QStringLiteral("IslemTarihi"),
        QStringLiteral("Mensei"),     QStringLiteral("FiyatDegTar"), QStringLiteral("GtipKodu"),
        QStringLiteral("KdvDahil"),   QStringLiteral("BarkodTipi")};
    return fields;
}

DataComponents::DataComponents()
{
    // The same list on both queries, so the push's re-read of its cards declares the columns the
    // stock-card list does.
    stockCards.setDeclaredFields(stockCardFields());
    cardReread.setDeclaredFields(stockCardFields());
    // The web connection's start values, in force until a change-queue cycle applies the web settings.
    web.setLogin({.SrvName = QStringLiteral("localhost"),
                  .SrvUser = QStringLiteral("e4_yzigcyh"),
                  .SrvPass = QStringLiteral("4t#wpRhLXX"),
                  .SrvDB = QStringLiteral("e4_yzigcyh")});
}

} // namespace pavora
