/*
 * Builds and runs the product browser's search over StokKart, and formats the row indicator from
 * the stock-card query's position.
 */
#include "stockcardsearch.h"

namespace pavora {

const QString& stockCardSearchStatement()
{
    static const QString text =
        QStringLiteral("SELECT * FROM StokKart WHERE Aciklama LIKE :pAciklama OR Kod LIKE :pKod");
    return text;
}

void searchStockCards(Query& stockCards, const QString& text)
{
    stockCards.setText(stockCardSearchStatement());
    // The description matches anywhere and the code only as a prefix: a text of "ab" binds "%ab%"
    // and "ab%".
    stockCards.bindText(QStringLiteral("pAciklama"), QLatin1Char('%') + text + QLatin1Char('%'));
    stockCards.bindText(QStringLiteral("pKod"), text + QLatin1Char('%'));
    stockCards.open();
}

std::optional<QString> rowIndicatorText(const Query& stockCards)
{
    if (!stockCards.isOpen())
        return std::nullopt;
    return QString::number(stockCards.recNo()) + QLatin1Char('/') + QString::number(stockCards.rowCount());
}

} // namespace pavora
