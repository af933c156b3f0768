#pragma once

#include "admin.h"

namespace pavora::bench {

// The benchmark's data, made on the server in one statement per table (INSERT ... SELECT over a
// generated number sequence), so even 100,000 rows load in a second or two.

// Replaces the ERP stock cards with `count` cards, codes "B000001" upwards, every one of the 47 columns
// of a realistic card filled or left NULL as an ERP would; `marked` of them (the first ones) have
// Islemli=1. Empties the change queue.
void loadStockCards(Admin& admin, int count, int marked);
// Queues every stock card's code once in SENK.
void queueAllCards(Admin& admin);
void emptyWebProducts(Admin& admin);
// Replaces the web products with `count` rows, codes "W000001" upwards (none of them an ERP code).
void fillWebProducts(Admin& admin, int count);

// Replaces Logo company 001's items: `count` items with a sale price (PTYPE 2) and a purchase price,
// a first barcode and one of three unit sets.
void loadLogoItems(Admin& admin, int count);

// Replaces the web orders with `orders` orders of `linesPerOrder` lines each.
void loadOrders(Admin& admin, int orders, int linesPerOrder);

} // namespace pavora::bench
