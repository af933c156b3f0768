#pragma once

#include "connection.h"
#include "query.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <vector>

namespace pavora {

// One written column of the web table StokKarti: its name, its marker in the card-by-card statements,
// the stock-card view's column it is read from and how. Every statement, bind, batch column list and
// re-read of the push is made from the list of these, so a column is added or renamed in one place.
struct CardColumn
{
    enum class Kind
    {
        Text,     // the source column as text
        Float,    // the source column as a number
        Boolean,  // the source column as a flag
        Price,    // a number from the column the price-list setting names
        Constant, // `constant`, the same for every card
        Stamp     // the time of the write
    };
    QString web;
    QString marker; // without its colon
    QString source; // empty for Price, Constant and Stamp
    Kind kind = Kind::Text;
    qint32 constant = 0;
};

// In the order of the insert statement's column list; the code first.
const std::vector<CardColumn>& cardColumns();

// The source column of the web price for the price-list setting. The selector offers the three lists;
// any other text would leave the price undefined, so the card is refused before it is written.
QString priceSource(const QString& priceList);

// The columns a card's values come from, resolved once per result: the value columns' indices into
// it, in cardColumns() order without the stamp (a constant's index is -1).
class CardSource
{
public:
    // Throws "<query>: Field '<name>' not found" when the result lacks a source column.
    CardSource(const Query& query, const QString& priceColumn);
    const std::vector<int>& indices() const { return m_indices; }

private:
    std::vector<int> m_indices;
};

// The values the push writes for one stock card, as read from the ERP, in cardColumns() order without
// the stamp (which is taken at each write). Two reads of a card that give equal values need no second
// write.
struct CardValues
{
    std::vector<ParamValue> values;

    const QString& kod() const { return values.front().text; }
    // A row of a stock-card result; NULL reads as "", 0 or false, as Query's asText/asFloat/asBoolean.
    static CardValues read(const ResultSet& rows, int row, const CardSource& source);
    // The current row of a stock-card result; `priceList` picks the web price's source column.
    static CardValues read(const Query& source, const QString& priceList);
    bool operator==(const CardValues& other) const;
};

// "Insert Into StokKarti(...)VALUES (:pKod,...); " and "UPDATE  StokKarti SET ... WHERE Kod=:pKod",
// exactly as the web server has always been sent them.
const QString& insertCardText();
const QString& updateCardText();
// Binds a card's values and the stamp to the markers of insertCardText() or updateCardText().
void bindCard(Query& query, const CardValues& card, const QDateTime& stamp);

// The batched push's column list, the stamp last (it is one literal per batch), and the written
// columns without the code (those an existing web row takes over).
const QString& batchColumnList();
const QStringList& batchValueColumns();
// "(:p0,:p1,..." for a card's values in batchColumnList() order, without the stamp and the closing
// parenthesis; substituted per card by the open web connection.
const SqlText& batchValuesText();

} // namespace pavora
