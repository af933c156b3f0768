-- Sample web shop data for scripts/demo, applied after tests/fixtures/web.sql has created the tables.
-- The group table and this firm's products start empty so that the agent's pushes can be watched
-- filling them; three orders wait for the sales-order export.

-- The shop serves firm 001, the firm number of the demo's settings (QOFirma=001, also the Logo company
-- of URUN.JSON): the agent's inserts name no firm, so new rows take the column's default, and
-- "Tüm Ürünleri Sil" deletes exactly the rows the agent sent.
ALTER TABLE StokKarti ALTER COLUMN FirmaId SET DEFAULT '001';
ALTER TABLE grup ALTER COLUMN FirmaId SET DEFAULT '001';

-- Three products of another firm on the same shop, which "Tüm Ürünleri Sil" leaves alone.
INSERT INTO StokKarti (Kod, Aciklama, Birim, Miktar, Fiyat, KdvOran, GuncellemeTarihi, B2B, FirmaId) VALUES
    ('F2-0001', 'Kahve Fincanı Takımı', 'ADET', 14, 249.90, 20, '2024-03-15 11:00:00', b'1', '002'),
    ('F2-0002', 'Termos 1 lt', 'ADET', 32, 189.50, 20, '2024-03-15 11:00:00', b'1', '002'),
    ('F2-0003', 'Piknik Sepeti', 'ADET', 6, 420.00, 20, '2024-03-15 11:00:00', b'1', '002');

INSERT INTO order_m (id, phone, name, address, price, complated, created_at) VALUES
    (1, '0532 111 22 33', 'Ayşe Yılmaz', 'Atatürk Cad. No: 12, Çankaya / Ankara', 250.27, 0, '2024-03-18 10:24:00'),
    (2, '0541 444 55 66', 'Mehmet Öztürk', 'İnönü Mah. Gül Sok. No: 7, Karşıyaka / İzmir', 61.09, 0, '2024-03-18 14:02:00'),
    (3, '0505 777 88 99', 'Şule Çelik Ticaret Ltd. Şti.', 'Organize Sanayi Böl. 3. Cad. No: 41, Nilüfer / Bursa', 849.12, 0,
     '2024-03-19 09:41:00');

INSERT INTO order_d (order_id, product_code, product_name, quantity, unit, price, vat_rate, total) VALUES
    (1, 'STK-00001', 'Pirinç Ekonomik 500 g', 3, 'ADET', 10.80, 1, 32.40),
    (1, 'STK-00241', 'Pirinç Ekonomik 1 kg', 2, 'ADET', 17.96, 1, 35.92),
    (1, 'STK-00777', 'Kırmızı Mercimek Özel Seri 5 kg', 1, 'ADET', 181.95, 1, 181.95),
    (2, 'STK-00002', 'Siyah Çay Ekonomik Küçük Boy', 1, 'ADET', 61.09, 10, 61.09),
    (3, 'STK-00481', 'Pirinç Ekonomik 2,5 kg', 20, 'ADET', 27.27, 1, 545.40),
    (3, 'STK-00011', 'Yüzey Temizleyici Ekonomik 750 ml', 12, 'ADET', 25.31, 20, 303.72);
