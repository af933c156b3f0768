#pragma once

#include "query.h"

#include <QString>
#include <optional>

namespace pavora {

// The statement of the product browser's search; its two parameters carry the patterns.
const QString& stockCardSearchStatement();

// Replaces the rows of the stock-card query with the cards of StokKart whose description contains `text`
// or whose code begins with it. The text is bound as parameters, never pasted into the statement, so a
// quote in it is just a character while "%" and "_" keep their wildcard meaning. On failure the query
// stays closed (setting the statement has closed it) and the error propagates.
void searchStockCards(Query& stockCards, const QString& text);

// The browser's row indicator: the query's current row number, "/", its number of rows ("5/120",
// "-1/0" on an empty result); nothing while the query is closed.
std::optional<QString> rowIndicatorText(const Query& stockCards);

} // namespace pavora
