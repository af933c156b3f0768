-- Sample web shop data for scripts/demo, applied after tests/fixtures/web.sql has created the tables.
-- The product and group tables start empty so that the agent's pushes can be watched filling them;
-- three orders wait for the sales-order export.

INSERT INTO order_m (id, phone, name, address, price, complated, created_at) VALUES
    (1, '0532 111 22 33', 'Ayşe Yılmaz', 'Atatürk Cad. No: 12, Çankaya / Ankara', 383.11, 0, '2024-03-18 10:24:00'),
    (2, '0541 444 55 66', 'Mehmet Öztürk', 'İnönü Mah. Gül Sok. No: 7, Karşıyaka / İzmir', 61.09, 0, '2024-03-18 14:02:00'),
    (3, '0505 777 88 99', 'Şule Çelik Ticaret Ltd. Şti.', 'Organize Sanayi Böl. 3. Cad. No: 41, Nilüfer / Bursa', 1021.92, 0,
     '2024-03-19 09:41:00');

INSERT INTO order_d (order_id, product_code, product_name, quantity, unit, price, vat_rate, total) VALUES
    (1, 'STK-00001', 'Pirinç Ekonomik 500 g', 3, 'ADET', 10.80, 1, 32.40),
    (1, 'STK-00241', 'Pirinç Ekonomik 1 kg', 2, 'ADET', 20.12, 1, 40.24),
    (1, 'STK-00777', 'Kırmızı Mercimek Özel Seri 5 kg', 1, 'ADET', 310.47, 1, 310.47),
    (2, 'STK-00002', 'Siyah Çay Ekonomik Küçük Boy', 1, 'ADET', 61.09, 10, 61.09),
    (3, 'STK-00481', 'Pirinç Ekonomik 2,5 kg', 20, 'ADET', 35.91, 1, 718.20),
    (3, 'STK-00011', 'Yüzey Temizleyici Ekonomik 750 ml', 12, 'ADET', 25.31, 20, 303.72);
