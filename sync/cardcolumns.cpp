/*
 * Builds the one list of written web columns and derives from it everything else the push needs:
 * the statement texts, the batch column lists, the per-result source indices, the reading of a row
 * into values, and their comparison and binding. Every walk over cardColumns() skips the stamp the
 * same way, so the i-th value of a card, the i-th index of a CardSource and the i-th non-stamp
 * column always line up. Each text and list is built once, on first use, into a function-local
 * static.
 */
#include "cardcolumns.h"

#include "dberror.h"
#include "error.h"
#include "sqltext.h"

namespace pavora {

namespace {

using Kind = CardColumn::Kind;

// Text and number columns name the source column they are read from; a constant has none and
// carries its value instead.
CardColumn text(const char* web, const char* marker, const char* source)
{
    return {QLatin1String(web), QLatin1String(marker), QLatin1String(source), Kind::Text, 0};
}
CardColumn number(const char* web, const char* marker, const char* source)
{
    return {QLatin1String(web), QLatin1String(marker), QLatin1String(source), Kind::Float, 0};
}
CardColumn constant(const char* web, const char* marker, qint32 value)
{
    return {QLatin1String(web), QLatin1String(marker), QString(), Kind::Constant, value};
}

// The stamp is the only column with no stored value: it is bound at each write, so it takes no
// slot in a card's values or a source's indices.
bool isValue(const CardColumn& c)
{
    return c.kind != Kind::Stamp;
}

} // namespace

const std::vector<CardColumn>& cardColumns()
{
    // Order matters: Kod must stay first, since kod() takes values.front() and batchValueColumns()
    // drops the first name. The price column's source stays empty and is resolved from the
    // setting.
    static const std::vector<CardColumn> columns = {
        text("Kod", "pKod", "Kod"),
        text("Aciklama", "pAcik", "Aciklama"),
        text("Grup", "pGrup", "OzelKod"),
        text("Birim", "pBirim", "Birim"),
        number("Miktar", "pMiktar", "Miktar"),
        constant("Miktar2", "pMiktar2", 0),
        {QStringLiteral("Fiyat"), QStringLiteral("pFiyat"), QString(), Kind::Price, 0},
        number("Fiyat2", "pFiyat2", "Fiyat3"),
        number("KdvKod", "pKdvKod", "KdvKod"),
        number("KdvOran", "pKdvOran", "Kdv"),
        constant("KdvDahil", "pKdvDah", 1),
        text("OzelKod1", "pOzelK1", "OzelKod2"),
        text("OzelKod2", "pOzelK2", "OzelKod3"),
        text("OzelKod3", "pOzelK3", "OzelKod4"),
        text("OzelKod4", "pOzelK4", "OzelKod5"),
        {QStringLiteral("GuncellemeTarihi"), QStringLiteral("pTar"), QString(), Kind::Stamp, 0},
        {QStringLiteral("B2B"), QStringLiteral("pB2B"), QStringLiteral("Islemli"), Kind::Boolean, 0},
    };
    return columns;
}

QString priceSource(const QString& priceList)
{
    // Returns the setting itself only when it is one of the three list names, e.g. "Fiyat1" gives
    // "Fiyat1"; anything else throws before any card is read.
    for (const char* list : {"Fiyat2", "Fiyat1", "Fiyat3"}) {
        if (priceList == QLatin1String(list))
            return QLatin1String(list);
    }
    throw Error(QStringLiteral("Geçersiz liste fiyatı: ") + priceList);
}

CardSource::CardSource(const Query& query, const QString& priceColumn)
{
    const ResultSet& rows = query.result();
    for (const CardColumn& c : cardColumns()) {
        if (!isValue(c))
            continue;
        // A constant still takes a slot, holding -1, so the counter in read() stays aligned with
        // the values.
        if (c.kind == Kind::Constant) {
            m_indices.push_back(-1);
            continue;
        }
        const QString name = c.kind == Kind::Price ? priceColumn : c.source;
        const int index = rows.columnIndex(name);
        // Throws at the first source column the result lacks.
        if (index < 0)
            throw DbError(QStringLiteral("%1: Field '%2' not found").arg(query.objectName(), name));
        m_indices.push_back(index);
    }
}

CardValues CardValues::read(const ResultSet& rows, int row, const CardSource& source)
{
    using Type = ParamValue::Type;
    CardValues card;
    card.values.reserve(source.indices().size());
    std::size_t i = 0;
    for (const CardColumn& c : cardColumns()) {
        if (!isValue(c))
            continue;
        // i advances only on value columns, so it walks the indices built by CardSource in the
        // same order.
        const int index = source.indices()[i++];
        switch (c.kind) {
        case Kind::Text:
            card.values.push_back({.type = Type::Text, .text = rows.text(row, index)});
            break;
        case Kind::Float:
        case Kind::Price:
            card.values.push_back({.type = Type::Float, .number = Query::toFloat(rows.utf8(row, index))});
            break;
        case Kind::Boolean:
            card.values.push_back(
                {.type = Type::Boolean, .boolean = Query::toBoolean(rows.utf8(row, index))});
            break;
        case Kind::Constant:
            card.values.push_back({.type = Type::Integer, .integer = c.constant});
            break;
        case Kind::Stamp:
            break;
        }
    }
    return card;
}

CardValues CardValues::read(const Query& source, const QString& priceList)
{
    if (source.rowCount() == 0)
        throw DbError(QStringLiteral("%1: Cannot read a field of an empty dataset").arg(source.objectName()));
    // The current record is turned into a row index as recNo() less one; the empty check keeps
    // that index from pointing before the first row.
    return read(source.result(), source.recNo() - 1, CardSource(source, priceSource(priceList)));
}

bool CardValues::operator==(const CardValues& other) const
{
    if (values.size() != other.values.size())
        return false;
    for (std::size_t i = 0; i < values.size(); ++i) {
        const ParamValue& a = values[i];
        const ParamValue& b = other.values[i];
        // Every field is compared, not only the one the value's type uses.
        if (a.type != b.type || a.text != b.text || a.number != b.number || a.integer != b.integer ||
            a.boolean != b.boolean)
            return false;
    }
    return true;
}

const QString& insertCardText()
{
    static const QString text = [] {
        QStringList columns, markers;
        // The insert names every column, the stamp included, in table order.
        for (const CardColumn& c : cardColumns()) {
            columns << c.web;
            markers << u':' + c.marker;
        }
        // Sent exactly as written, trailing blank included.
        return QStringLiteral("Insert Into StokKarti(%1)VALUES (%2); ")
            .arg(columns.join(u','), markers.join(u','));
    }();
    return text;
}

const QString& updateCardText()
{
    static const QString text = [] {
        QStringList sets;
        for (const CardColumn& c : cardColumns()) {
            // Every column but the code is set; the code only selects the row.
            if (c.web != QLatin1String("Kod"))
                sets << QStringLiteral("%1=:%2").arg(c.web, c.marker);
        }
        return QStringLiteral("UPDATE  StokKarti SET %1 WHERE Kod=:pKod").arg(sets.join(u','));
    }();
    return text;
}

void bindCard(Query& query, const CardValues& card, const QDateTime& stamp)
{
    std::size_t i = 0;
    for (const CardColumn& c : cardColumns()) {
        // The stamp comes from the argument; each other column takes the card's next value, so
        // card.values needs one entry per non-stamp column.
        if (c.kind == Kind::Stamp) {
            query.bindDateTime(c.marker, stamp);
            continue;
        }
        query.bind(c.marker, card.values[i++]);
    }
}

const QString& batchColumnList()
{
    static const QString list = [] {
        QStringList columns, stamp;
        for (const CardColumn& c : cardColumns())
            (isValue(c) ? columns : stamp) << c.web;
        return (columns + stamp).join(u',');
    }();
    return list;
}

const QStringList& batchValueColumns()
{
    // Drops the first name, the code, leaving the columns an existing row takes over.
    static const QStringList columns = batchColumnList().split(u',').mid(1);
    return columns;
}

const SqlText& batchValuesText()
{
    static const SqlText text = [] {
        QStringList markers;
        for (const CardColumn& c : cardColumns()) {
            if (isValue(c))
                markers << u':' + c.marker;
        }
        // The parenthesis is left open, without the stamp, for the caller to finish.
        return SqlText::parse(u'(' + markers.join(u','));
    }();
    return text;
}

} // namespace pavora
