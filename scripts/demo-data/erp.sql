-- Sample ERP data for scripts/demo, applied after tests/fixtures/erp.sql has created the tables.
-- Deterministic: every run gives the same 1,200 stock cards, 24 groups and 12 Logo items.

-- Groups: eight main groups, each with two subgroups (UstKod names the main group).
INSERT INTO Grup (Kod, Aciklama, UstKod, Sira) VALUES
    ('GIDA', 'Gıda', NULL, 1),
    ('ICECEK', 'İçecek', NULL, 2),
    ('TEMIZLIK', 'Temizlik', NULL, 3),
    ('KIRTASIYE', 'Kırtasiye', NULL, 4),
    ('HIRDAVAT', 'Hırdavat', NULL, 5),
    ('MUTFAK', 'Mutfak Gereçleri', NULL, 6),
    ('TEKSTIL', 'Ev Tekstili', NULL, 7),
    ('KOZMETIK', 'Kişisel Bakım', NULL, 8),
    ('GIDA-KURU', 'Bakliyat ve Kuru Gıda', 'GIDA', 1),
    ('GIDA-KAHV', 'Kahvaltılık', 'GIDA', 2),
    ('ICECEK-SCK', 'Sıcak İçecekler', 'ICECEK', 1),
    ('ICECEK-SGK', 'Soğuk İçecekler', 'ICECEK', 2),
    ('TEMIZLIK-EV', 'Ev Temizliği', 'TEMIZLIK', 1),
    ('TEMIZLIK-CMS', 'Çamaşır', 'TEMIZLIK', 2),
    ('KIRTASIYE-OF', 'Ofis Malzemeleri', 'KIRTASIYE', 1),
    ('KIRTASIYE-OK', 'Okul Malzemeleri', 'KIRTASIYE', 2),
    ('HIRDAVAT-EL', 'El Aletleri', 'HIRDAVAT', 1),
    ('HIRDAVAT-BGL', 'Bağlantı Elemanları', 'HIRDAVAT', 2),
    ('MUTFAK-PSR', 'Pişirme', 'MUTFAK', 1),
    ('MUTFAK-SUN', 'Sunum', 'MUTFAK', 2),
    ('TEKSTIL-BNY', 'Banyo', 'TEKSTIL', 1),
    ('TEKSTIL-YTK', 'Yatak Odası', 'TEKSTIL', 2),
    ('KOZMETIK-SAC', 'Saç Bakımı', 'KOZMETIK', 1),
    ('KOZMETIK-CLT', 'Cilt Bakımı', 'KOZMETIK', 2);

-- Stock cards. Card n (0..1199) takes group g = n mod 8, product p = (n div 8) mod 6 of that group
-- (the first three in the group's first subgroup), finish q = (n div 48) mod 5 and size s = (n div 240)
-- mod 5, so every name is different. The cost grows with the size and the finish; every list price
-- stays below 1,000 (Fiyat2 at most 969.03), so it fits the browser's narrow Fiyat2 column.
INSERT INTO StokKart (Kod, Barkod, Aciklama, Birim, Kdv, OzelKod, Onay, Birim2, Birim3, Carp2, Carp3,
                      KdvKod, Fiyat1, Fiyat2, Fiyat3, Giren, Cikan, Miktar, AktifBirim1,
                      OzelKod2, OzelKod3, OzelKod4, OzelKod5, OzelAcik2, `Min`, `Max`, Rafyeri, KayitNo,
                      IslemTipi, Islemli, Marj, OrtaFiyat1, OrtaFiyat3, IslemTarihi, Mensei, FiyatDegTar,
                      GtipKodu, KdvDahil, BarkodTipi)
WITH RECURSIVE d(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM d WHERE i < 39),
seq AS (SELECT a.i * 40 + b.i AS n FROM d a CROSS JOIN d b WHERE a.i * 40 + b.i < 1200),
c AS (
    SELECT n, n MOD 8 AS g, (n DIV 8) MOD 6 AS p, (n DIV 48) MOD 5 AS q, (n DIV 240) MOD 5 AS s,
           CONCAT('869', LPAD(n + 1, 9, '0')) AS ean12,
           ROUND((8 + ((n MOD 48) * 37) MOD 90) * ELT(1 + (n DIV 240) MOD 5, 1, 1.6, 2.4, 3.5, 5)
                 * (1 + (n DIV 48) MOD 5 * 0.12) + (n MOD 7) * 0.25, 2) AS cost
    FROM seq
)
SELECT
    CONCAT('STK-', LPAD(n + 1, 5, '0')),
    -- EAN-13 with its check digit.
    CONCAT(ean12, (10 - (
        (SUBSTR(ean12, 1, 1) + SUBSTR(ean12, 3, 1) + SUBSTR(ean12, 5, 1) + SUBSTR(ean12, 7, 1)
         + SUBSTR(ean12, 9, 1) + SUBSTR(ean12, 11, 1))
        + 3 * (SUBSTR(ean12, 2, 1) + SUBSTR(ean12, 4, 1) + SUBSTR(ean12, 6, 1) + SUBSTR(ean12, 8, 1)
               + SUBSTR(ean12, 10, 1) + SUBSTR(ean12, 12, 1))) MOD 10) MOD 10),
    CONCAT_WS(' ',
        ELT(1 + g * 6 + p,
            'Pirinç', 'Kırmızı Mercimek', 'Nohut', 'Zeytin', 'Beyaz Peynir', 'Çiçek Balı',
            'Siyah Çay', 'Türk Kahvesi', 'Ihlamur', 'Maden Suyu', 'Vişne Suyu', 'Şalgam Suyu',
            'Bulaşık Deterjanı', 'Yüzey Temizleyici', 'Cam Sil', 'Çamaşır Suyu', 'Toz Deterjan', 'Yumuşatıcı',
            'Fotokopi Kağıdı', 'Zımba', 'Yapıştırıcı', 'Tükenmez Kalem', 'Kurşun Kalem', 'Spiralli Defter',
            'Çekiç', 'Tornavida Seti', 'Pense', 'Vida', 'Dübel', 'Somun',
            'Tencere', 'Tava', 'Çaydanlık', 'Sürahi', 'Servis Tabağı', 'Çay Bardağı',
            'Havlu', 'Bornoz', 'Banyo Paspası', 'Nevresim Takımı', 'Yastık', 'Battaniye',
            'Şampuan', 'Saç Kremi', 'Saç Fırçası', 'Sıvı Sabun', 'Nemlendirici Krem', 'Güneş Kremi'),
        ELT(1 + q, 'Ekonomik', 'Özel Seri', 'Doğal', 'Gümüş Seri', 'Yerli Üretim'),
        ELT(1 + g * 5 + s,
            '500 g', '1 kg', '2,5 kg', '5 kg', '10 kg',
            'Küçük Boy', 'Orta Boy', 'Büyük Boy', 'Aile Boyu', '6''lı Paket',
            '750 ml', '1 lt', '1,5 lt', '2,5 lt', '4 kg',
            'Mavi', 'Siyah', '10''lu', 'A4', 'A5',
            'Küçük', 'Orta', 'Büyük', '10 Parça', '50''li Paket',
            '16 cm', '20 cm', '24 cm', '28 cm', '6''lı Set',
            'Beyaz', 'Lacivert', 'Gri', 'Çift Kişilik', 'Tek Kişilik',
            '50 ml', '200 ml', '400 ml', '500 ml', '750 ml')),
    'ADET',
    ELT(1 + g, 1, 10, 20, 20, 20, 20, 10, 20),
    ELT(1 + g, 'GIDA', 'ICECEK', 'TEMIZLIK', 'KIRTASIYE', 'HIRDAVAT', 'MUTFAK', 'TEKSTIL', 'KOZMETIK'),
    'E', 'KOLİ', 'PALET', 12, 480,
    ELT(1 + g, 1, 2, 3, 3, 3, 3, 2, 3),
    cost,
    ROUND(cost * 1.35, 2),
    ROUND(cost * 1.20, 2),
    (n * 11) MOD 400 + 20,
    (n * 7) MOD 20,
    (n * 11) MOD 400 + 20 - (n * 7) MOD 20,
    1,
    CONCAT(ELT(1 + g, 'GIDA', 'ICECEK', 'TEMIZLIK', 'KIRTASIYE', 'HIRDAVAT', 'MUTFAK', 'TEKSTIL', 'KOZMETIK'),
           '-',
           ELT(1 + g * 2 + p DIV 3,
               'KURU', 'KAHV', 'SCK', 'SGK', 'EV', 'CMS', 'OF', 'OK',
               'EL', 'BGL', 'PSR', 'SUN', 'BNY', 'YTK', 'SAC', 'CLT')),
    ELT(1 + q, 'EKONOMIK', 'OZEL', 'DOGAL', 'GUMUS', 'YERLI'),
    ELT(1 + (n MOD 4), 'Anadolu', 'Marmara', 'Ege', 'Karadeniz'),
    NULL,
    ELT(1 + (n MOD 4), 'Anadolu Tedarik', 'Marmara Toptan', 'Ege Dağıtım', 'Karadeniz Ticaret'),
    10, 500,
    CONCAT(CHAR(65 + g), '-', LPAD(1 + p, 2, '0'), '-', LPAD(1 + q * 5 + s, 2, '0')),
    n + 1,
    'STK',
    -- Two of every five cards are published to the web shop.
    IF(n MOD 5 < 2, b'1', b'0'),
    35,
    cost,
    ROUND(cost * 1.20, 2),
    TIMESTAMP('2024-03-01 09:00:00') + INTERVAL n * 17 MINUTE,
    'Türkiye',
    TIMESTAMP('2024-03-01 09:00:00') + INTERVAL n * 17 MINUTE,
    NULL,
    0,
    'EAN13'
FROM c
ORDER BY n;

-- Logo company 001: twelve items with a unit set each, sale prices (PTYPE 2) beside purchase prices
-- (PTYPE 1), and first barcodes (LINENR 1) beside second ones. The last item has no sale price and
-- the one before it no first barcode, so the item export leaves both out.
INSERT INTO LG_001_UNITSETF (LOGICALREF, CODE) VALUES
    (1, 'ADET'), (2, 'KG'), (3, 'LT'), (4, 'KOLİ');

INSERT INTO LG_001_ITEMS (LOGICALREF, CODE, NAME, VAT, SPECODE2, SPECODE3, SPECODE4, SPECODE5, UNITSETREF) VALUES
    (101, 'LG-1001', 'Baldo Pirinç 1 kg', 1, 'Gıda', 'Bakliyat', 'Anadolu', 'Yerli', 2),
    (102, 'LG-1002', 'Kırmızı Mercimek 2,5 kg', 1, 'Gıda', 'Bakliyat', 'Anadolu', 'Yerli', 2),
    (103, 'LG-1003', 'Rize Çayı 1 kg', 1, 'İçecek', 'Sıcak İçecekler', 'Karadeniz', 'Yerli', 2),
    (104, 'LG-1004', 'Türk Kahvesi 100 g', 1, 'İçecek', 'Sıcak İçecekler', 'Marmara', 'Yerli', 1),
    (105, 'LG-1005', 'Şalgam Suyu 1 lt', 10, 'İçecek', 'Soğuk İçecekler', 'Akdeniz', 'Yerli', 3),
    (106, 'LG-1006', 'Bulaşık Deterjanı 750 ml', 20, 'Temizlik', 'Ev Temizliği', 'Marmara', 'Yerli', 1),
    (107, 'LG-1007', 'Çamaşır Suyu 2,5 lt', 20, 'Temizlik', 'Çamaşır', 'Ege', 'Yerli', 3),
    (108, 'LG-1008', 'Spiralli Defter A4', 20, 'Kırtasiye', 'Okul Malzemeleri', 'Marmara', 'İthal', 1),
    (109, 'LG-1009', 'Çekiç 500 g "Usta"', 20, 'Hırdavat', 'El Aletleri', 'Ege', 'İthal', 1),
    (110, 'LG-1010', 'Çay Bardağı 6''lı Set', 20, 'Mutfak Gereçleri', 'Sunum', 'Marmara', 'Yerli', 4),
    (111, 'LG-1011', 'Pamuklu Havlu 50x90', 10, 'Ev Tekstili', 'Banyo', 'Ege', 'Yerli', 1),
    (112, 'LG-1012', 'Zeytinyağlı Sabun', 20, 'Kişisel Bakım', 'Cilt Bakımı', 'Ege', 'Yerli', 1);

INSERT INTO LG_001_PRCLIST (CARDREF, PTYPE, PRICE) VALUES
    (101, 2, 64.9), (101, 1, 48.5),
    (102, 2, 142.75), (102, 1, 110),
    (103, 2, 289.9), (103, 1, 231.2),
    (104, 2, 74.5), (104, 1, 52),
    (105, 2, 32.25), (105, 1, 21.9),
    (106, 2, 58.99), (106, 1, 39.4),
    (107, 2, 41.5), (107, 1, 27.8),
    (108, 2, 36), (108, 1, 22.5),
    (109, 2, 249.9), (109, 1, 180),
    (110, 2, 119.95), (110, 1, 84),
    (111, 2, 189.5),
    (112, 1, 18.5);

INSERT INTO LG_001_UNITBARCODE (ITEMREF, LINENR, BARCODE) VALUES
    (101, 1, '8690000101011'), (101, 2, '8690000101028'),
    (102, 1, '8690000102018'),
    (103, 1, '8690000103015'), (103, 2, '8690000103022'),
    (104, 1, '8690000104012'),
    (105, 1, '8690000105019'),
    (106, 1, '8690000106016'),
    (107, 1, '8690000107013'),
    (108, 1, '8690000108010'),
    (109, 1, '8690000109017'),
    (110, 1, '8690000110013'),
    (111, 2, '8690000111010'),
    (112, 1, '8690000112017');
