/*
 * Fills the benchmark databases through an Admin connection. Most loaders empty their tables with
 * TRUNCATE, then insert every row in one INSERT ... SELECT over the recursive number sequence from
 * numbers(). allowNumbers() must run on the same session first, since the recursion limit is a
 * session setting. Every column is computed from n, mostly with MOD, so a given count always
 * yields the same rows.
 */
#include "benchdata.h"

#include <algorithm>

namespace pavora::bench {

namespace {

// The numbers 1..count as rows of a derived table with the column `n`. The server stops a recursion at
// 1,000 steps unless told otherwise: call allowNumbers first.
void allowNumbers(Admin& admin, int count)
{
    // The limit never goes below 1,000, so small counts keep that depth; 100,000 cards raise it to
    // 100,000.
    admin.exec(QStringLiteral("SET SESSION max_recursive_iterations = %1").arg(std::max(count, 1000)));
}

QString numbers(int count, const QString& alias = QStringLiteral("s"))
{
    // The recursion starts at 1 and stops once n reaches count, so count 3 gives the rows 1, 2 and
    // 3; the alias lets a join tell two sources apart.
    return QStringLiteral("(WITH RECURSIVE q(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM q WHERE n < %1) "
                          "SELECT n FROM q) AS %2")
        .arg(count)
        .arg(alias);
}

} // namespace

void loadStockCards(Admin& admin, int count, int marked)
{
    // Both tables are emptied even for a count under 1, which then leaves no cards and an empty
    // queue.
    admin.exec(QStringLiteral("TRUNCATE TABLE pavora_erp.StokKart; TRUNCATE TABLE pavora_erp.SENK"));
    if (count < 1)
        return;
    allowNumbers(admin, count);
    // Each column follows from n: n=7 gives the code B000007 and the barcode 8690000000007, Kdv
    // cycles through 1, 10 and 20 with n MOD 3, and Islemli is 1 only for n up to marked, so
    // marked 10 flags B000001 to B000010.
    admin.exec(
        QStringLiteral(
            "INSERT INTO pavora_erp.StokKart (Kod, Kod2, Kod3, Kod4, Kod5, Barkod, Aciklama, Birim, Kdv, "
            "OzelKod, "
            "Onay, Birim2, Birim3, Carp2, Carp3, KdvKod, Fiyat1, Fiyat2, Fiyat3, Giren, Cikan, Miktar, "
            "AktifBirim1, OzelKod2, OzelKod3, OzelKod4, OzelKod5, OzelAcik5, OzelAcik4, OzelAcik3, "
            "OzelAcik2, "
            "`Min`, `Max`, Rafyeri, KayitNo, IslemTipi, Islemli, Marj, OrtaFiyat1, OrtaFiyat3, IslemTarihi, "
            "Mensei, FiyatDegTar, GtipKodu, KdvDahil, BarkodTipi) "
            "SELECT CONCAT('B', LPAD(n, 6, '0')), CONCAT('TDR-', n), CONCAT('UR', n MOD 997), NULL, NULL, "
            "CONCAT('869', LPAD(n, 10, '0')), "
            "CONCAT(ELT(1 + n MOD 6, 'Çay bardağı', 'Porselen tabak', 'Cam sürahi', 'Çelik tencere', "
            "'Şişe açacağı', 'Kahve fincanı'), ' ', 10 + n MOD 90, ' cl No ', n), "
            "'ADET', ELT(1 + n MOD 3, 1, 10, 20), CONCAT('GRP', LPAD(n MOD 40, 2, '0')), 'E', 'KOLI', NULL, "
            "12, NULL, 8 + n MOD 3, ROUND(10 + (n MOD 1000) * 1.37, 2), ROUND(12 + (n MOD 1000) * 1.64, 2), "
            "ROUND(9 + (n MOD 1000) * 1.21, 2), n MOD 500, n MOD 120, (n MOD 500) - (n MOD 120), 1, "
            "CONCAT('MRK', n MOD 25), CONCAT('SZN', n MOD 4), IF(n MOD 3 = 0, 'İTHAL', NULL), NULL, NULL, "
            "NULL, NULL, IF(n MOD 10 = 0, 'Kampanyalı ürün', NULL), 5, 500, CONCAT('R', n MOD 30, '-', n MOD "
            "7), "
            "n, 'S', IF(n <= %2, b'1', b'0'), 25, ROUND(11 + (n MOD 1000) * 1.5, 2), NULL, "
            "TIMESTAMP'2024-03-01 09:00:00' + INTERVAL n SECOND, 'TÜRKİYE', "
            "TIMESTAMP'2024-02-01 09:00:00' + INTERVAL n MINUTE, '6912.00.10', 0, 'EAN13' FROM ")
            .arg(marked) +
        numbers(count));
}

void fillWebProducts(Admin& admin, int count)
{
    // Emptying first keeps repeated calls from stacking rows; the W prefix keeps every code apart
    // from the B codes of the stock cards.
    emptyWebProducts(admin);
    allowNumbers(admin, count);
    admin.exec(QStringLiteral(
                   "INSERT INTO pavora_web.StokKarti (Kod, Aciklama, Grup, Birim, Miktar, Miktar2, Fiyat, "
                   "Fiyat2, KdvKod, KdvOran, KdvDahil, OzelKod1, OzelKod2, OzelKod3, OzelKod4, "
                   "GuncellemeTarihi, B2B) "
                   "SELECT CONCAT('W', LPAD(n, 6, '0')), CONCAT('Web ürünü ', n), 'GRP01', 'ADET', "
                   "n MOD 500, 0, 12.5 + n MOD 100, 9.5, 8, 20, 1, 'MRK1', 'SZN1', NULL, NULL, "
                   "TIMESTAMP'2024-03-01 09:00:00', b'1' FROM ") +
               numbers(count));
}

void queueAllCards(Admin& admin)
{
    // One SENK row per card, with the card's Kod as ALAN_ID.
    admin.exec(QStringLiteral("INSERT INTO pavora_erp.SENK (ALAN_ID) SELECT Kod FROM pavora_erp.StokKart"));
}

void emptyWebProducts(Admin& admin)
{
    admin.exec(QStringLiteral("TRUNCATE TABLE pavora_web.StokKarti"));
}

void loadLogoItems(Admin& admin, int count)
{
    allowNumbers(admin, count);
    // The unit sets get the refs 1 to 3, which the items' UNITSETREF of 1 + n MOD 3 points at.
    admin.exec(
        QStringLiteral("TRUNCATE TABLE pavora_erp.LG_001_ITEMS; TRUNCATE TABLE pavora_erp.LG_001_PRCLIST; "
                       "TRUNCATE TABLE pavora_erp.LG_001_UNITBARCODE; "
                       "TRUNCATE TABLE pavora_erp.LG_001_UNITSETF; "
                       "INSERT INTO pavora_erp.LG_001_UNITSETF (LOGICALREF, CODE) "
                       "VALUES (1, 'ADET'), (2, 'KİLOGRAM'), (3, 'KOLİ')"));
    // LOGICALREF is n, so the price and barcode statements can key on it; CODE is a 13-digit code
    // built like the stock cards' barcodes.
    admin.exec(QStringLiteral(
                   "INSERT INTO pavora_erp.LG_001_ITEMS (LOGICALREF, CODE, NAME, VAT, SPECODE2, SPECODE3, "
                   "SPECODE4, SPECODE5, UNITSETREF) "
                   "SELECT n, CONCAT('869', LPAD(n, 10, '0')), "
                   "CONCAT(ELT(1 + n MOD 4, 'Zeytinyağlı yaprak sarma', 'Çiğ köfte', "
                   "'Şekerli \"lokum\"', 'Ayçiçek yağı'), ' ', n), "
                   "ELT(1 + n MOD 3, 1, 10, 20), CONCAT('Gıda ', n MOD 12), CONCAT('Alt ', n MOD 50), "
                   "IF(n MOD 2 = 0, 'Kuru', NULL), NULL, 1 + n MOD 3 FROM ") +
               numbers(count));
    // Two price rows per item, PTYPE 2 and PTYPE 1, and one barcode row equal to the item's CODE;
    // all read the items table, so it must be filled first.
    admin.exec(QStringLiteral("INSERT INTO pavora_erp.LG_001_PRCLIST (CARDREF, PTYPE, PRICE) "
                              "SELECT LOGICALREF, 2, ROUND(5 + (LOGICALREF MOD 700) * 0.85, 2) "
                              "FROM pavora_erp.LG_001_ITEMS; "
                              "INSERT INTO pavora_erp.LG_001_PRCLIST (CARDREF, PTYPE, PRICE) "
                              "SELECT LOGICALREF, 1, ROUND(4 + (LOGICALREF MOD 700) * 0.6, 2) "
                              "FROM pavora_erp.LG_001_ITEMS; "
                              "INSERT INTO pavora_erp.LG_001_UNITBARCODE (ITEMREF, LINENR, BARCODE) "
                              "SELECT LOGICALREF, 1, CODE FROM pavora_erp.LG_001_ITEMS"));
}

void loadOrders(Admin& admin, int orders, int linesPerOrder)
{
    // One setting serves both inserts, so it takes the larger of the two counts.
    allowNumbers(admin, std::max(orders, linesPerOrder));
    admin.exec(QStringLiteral("TRUNCATE TABLE pavora_web.order_m; TRUNCATE TABLE pavora_web.order_d"));
    admin.exec(QStringLiteral("INSERT INTO pavora_web.order_m (id, phone, name, address, price, complated, "
                              "created_at) "
                              "SELECT n, CONCAT('0532', LPAD(n, 7, '0')), CONCAT('Müşteri ', n), "
                              "CONCAT('Atatürk Cad. No ', n, ' Çankaya/Ankara'), ROUND(50 + n * 1.25, 2), 0, "
                              "TIMESTAMP'2024-05-01 10:00:00' + INTERVAL n MINUTE FROM ") +
               numbers(orders));
    // The cross join gives every order linesPerOrder lines: 3 orders of 2 lines make 6 rows, line
    // l having quantity l and total 14.25 * l.
    admin.exec(
        QStringLiteral("INSERT INTO pavora_web.order_d (order_id, product_code, product_name, quantity, "
                       "unit, price, vat_rate, total) "
                       "SELECT o.id, CONCAT('B', LPAD(l.n, 6, '0')), CONCAT('Ürün ', l.n), l.n, 'ADET', "
                       "14.25, 18, 14.25 * l.n FROM pavora_web.order_m o CROSS JOIN ") +
        numbers(linesPerOrder, QStringLiteral("l")));
}

} // namespace pavora::bench
