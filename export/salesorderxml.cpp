/*
 * Writes the web shop's orders as one sales-order XML document for the ERP importer.
 * exportSalesOrdersXml runs the order query, and for each order row writeOrderSlip runs that
 * order's line query and writes an ORDER_SLIP, with one TRANSACTION from writeTransaction per line
 * row. Writer prefixes each text with its indentation, appends it to the shared LineBuffer and
 * escapes element content through xmlEscaped. Most element values are fixed texts; only the date
 * and the amount come from the order row, and the buffer reaches the file only after the last
 * order.
 */
#include "salesorderxml.h"

#include "numbertext.h"

#include <QDate>

namespace pavora {

// A single pass copies each character or its entity, so an '&' added for an entity is never
// escaped again: "A&B" becomes "A&amp;B". Apostrophes stay as they are.
QString xmlEscaped(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'&':
            out += QLatin1String("&amp;");
            break;
        case u'<':
            out += QLatin1String("&lt;");
            break;
        case u'>':
            out += QLatin1String("&gt;");
            break;
        case u'"':
            out += QLatin1String("&quot;");
            break;
        default:
            out += c;
        }
    }
    return out;
}

namespace {

// Lines of one document; every line is its indentation and its text, in the Turkish code page.
class Writer
{
public:
    explicit Writer(LineBuffer& buffer) : m_buffer(buffer) {}

    // The indentation is that many spaces: line(4, "<X>") gives four spaces followed by <X>.
    void line(int indent, const QString& text) { m_buffer.appendLine(QString(indent, u' ') + text); }
    // Empty content gives an element with nothing between its tags, such as <NUMBER></NUMBER>. The
    // tag itself is not escaped, so it must be a plain name.
    void element(int indent, const QString& tag, const QString& content = QString())
    {
        line(indent, u'<' + tag + u'>' + xmlEscaped(content) + QStringLiteral("</") + tag + u'>');
    }

private:
    LineBuffer& m_buffer;
};

// The order's amount as a number with a decimal point; a text that is no number goes in as it is.
QString priceText(const Query& orders)
{
    const QString column = QStringLiteral("price");
    if (orders.isNull(column))
        return QString();
    const QString text = orders.asText(column);
    bool isNumber = false;
    // The text is parsed with surrounding spaces removed and a decimal point expected. " 12.50 "
    // is a number, while "12,50" fails and is written unchanged.
    const double value = text.trimmed().toDouble(&isNumber);
    return isNumber ? QString::fromLatin1(generalNumberText(value)) : text;
}

// The order's creation day as day.month.year; empty when the table has no such column or no date.
QString dateText(const Query& orders)
{
    const QString column = QStringLiteral("created_at");
    // The column test comes first, so isNull is never asked about a column the table lacks.
    if (orders.result().columnIndex(column) < 0 || orders.isNull(column))
        return QString();
    // Only the first ten characters are parsed, which is the yyyy-MM-dd part of a timestamp that
    // carries a time after it. A text in another form gives an invalid day and so an empty
    // element.
    const QDate day = QDate::fromString(orders.asText(column).left(10), QStringLiteral("yyyy-MM-dd"));
    if (!day.isValid())
        return QString();
    // Day and month are padded to two digits and the year to four, separated by dots.
    return QString::asprintf("%02d.%02d.%04d", day.day(), day.month(), day.year());
}

void writeTransaction(Writer& w, const QString& total)
{
    // The line contents are the template's own consistent sample (2 x 14.25 at 18 % VAT): the order
    // tables supply nothing the importer could take instead.
    w.line(6, QStringLiteral("<TRANSACTION>"));
    w.element(8, QStringLiteral("TYPE"), QStringLiteral("0"));
    w.element(8, QStringLiteral("MASTER_CODE"), QStringLiteral("3574661353715"));
    w.element(8, QStringLiteral("QUANTITY"), QStringLiteral("2"));
    w.element(8, QStringLiteral("PRICE"), QStringLiteral("14.25"));
    // This is the only value taken from the order: its whole amount, repeated in every transaction
    // of the slip.
    w.element(8, QStringLiteral("TOTAL"), total);
    w.element(8, QStringLiteral("VAT_RATE"), QStringLiteral("18"));
    // These values follow from the sample: 2 × 14.25 = 28.5 as VAT base and net, and 18 % of 28.5
    // is 5.13.
    w.element(8, QStringLiteral("VAT_AMOUNT"), QStringLiteral("5.13"));
    w.element(8, QStringLiteral("VAT_BASE"), QStringLiteral("28.5"));
    w.element(8, QStringLiteral("UNIT_CODE"), QStringLiteral("ADET"));
    w.element(8, QStringLiteral("UNIT_CONV1"), QStringLiteral("1"));
    w.element(8, QStringLiteral("UNIT_CONV2"), QStringLiteral("1"));
    w.element(8, QStringLiteral("DUE_DATE"), QStringLiteral("03.08.2020"));
    w.element(8, QStringLiteral("RC_XRATE"), QStringLiteral("1"));
    w.element(8, QStringLiteral("TOTAL_NET"), QStringLiteral("28.5"));
    w.element(8, QStringLiteral("DATA_REFERENCE"), QStringLiteral("10"));
    w.line(8, QStringLiteral("<DETAILS>"));
    w.line(8, QStringLiteral("</DETAILS>"));
    w.line(8, QStringLiteral("<CAMPAIGN_INFOS>"));
    w.line(10, QStringLiteral("<CAMPAIGN_INFO>"));
    w.line(10, QStringLiteral("</CAMPAIGN_INFO>"));
    w.line(8, QStringLiteral("</CAMPAIGN_INFOS>"));
    w.line(8, QStringLiteral("<DEFNFLDS>"));
    w.line(8, QStringLiteral("</DEFNFLDS>"));
    w.element(8, QStringLiteral("MULTI_ADD_TAX"), QStringLiteral("0"));
    w.element(8, QStringLiteral("EDT_PRICE"), QStringLiteral("14.25"));
    w.element(8, QStringLiteral("EDT_CURR"), QStringLiteral("160"));
    w.element(8, QStringLiteral("ORG_DUE_DATE"), QStringLiteral("03.08.2020"));
    w.element(8, QStringLiteral("ORG_QUANTITY"), QStringLiteral("2"));
    w.element(8, QStringLiteral("ORG_PRICE"), QStringLiteral("14.25"));
    w.element(8, QStringLiteral("GUID"));
    w.line(6, QStringLiteral("</TRANSACTION>"));
}

void writeOrderSlip(Writer& w, const Query& orders, Query& lines)
{
    // Computed once per order and used for the four slip totals and for each transaction's TOTAL.
    const QString price = priceText(orders);
    lines.setText(QStringLiteral("SELECT * FROM order_d where order_id=:pId Order By id "));
    // The line query is reset and bound to the current order's id on each call. So "lines" must be
    // a query apart from "orders", whose cursor stays on this order meanwhile.
    lines.bindInteger(QStringLiteral("pId"), orders.asInteger(QStringLiteral("id")));
    lines.open();

    w.line(2, QStringLiteral("<ORDER_SLIP DBOP=\"INS\" >"));
    w.element(4, QStringLiteral("NUMBER"));
    w.element(4, QStringLiteral("DATE"), dateText(orders));
    w.element(4, QStringLiteral("TIME"));
    w.element(4, QStringLiteral("ARP_CODE"), QStringLiteral("100093"));
    w.element(4, QStringLiteral("TOTAL_DISCOUNTED"), price);
    w.element(4, QStringLiteral("TOTAL_VAT"), QStringLiteral("0"));
    w.element(4, QStringLiteral("TOTAL_GROSS"), price);
    w.element(4, QStringLiteral("TOTAL_NET"), price);
    w.element(4, QStringLiteral("RC_RATE"), QStringLiteral("1"));
    w.element(4, QStringLiteral("RC_NET"), price);
    w.element(4, QStringLiteral("ORDER_STATUS"), QStringLiteral("4"));
    w.element(4, QStringLiteral("CREATED_BY"), QStringLiteral("1"));
    // These nine elements are written empty, in this order.
    for (const char* tag : {"DATE_CREATED", "HOUR_CREATED", "MIN_CREATED", "SEC_CREATED", "MODIFIED_BY",
                            "DATE_MODIFIED", "HOUR_MODIFIED", "MIN_MODIFIED", "SEC_MODIFIED"})
        w.element(4, QLatin1String(tag));
    w.element(4, QStringLiteral("CURRSEL_TOTAL"), QStringLiteral("2"));
    w.element(4, QStringLiteral("DATA_REFERENCE"), QStringLiteral("3"));
    w.line(4, QStringLiteral("<TRANSACTIONS>"));
    // One transaction is written per line row, but nothing of the row is read. An order with three
    // lines gets three identical TRANSACTION blocks, and an order with no lines gets an empty
    // TRANSACTIONS.
    for (; !lines.eof(); lines.next())
        writeTransaction(w, price);
    w.line(4, QStringLiteral("</TRANSACTIONS>"));
    w.element(4, QStringLiteral("ORGLOGOID"));
    w.line(4, QStringLiteral("<DEFNFLDSLIST>"));
    w.line(4, QStringLiteral("</DEFNFLDSLIST>"));
    w.element(4, QStringLiteral("AFFECT_RISK"), QStringLiteral("0"));
    w.element(4, QStringLiteral("GUID"));
    w.element(4, QStringLiteral("DEDUCTIONPART1"), QStringLiteral("2"));
    w.element(4, QStringLiteral("DEDUCTIONPART2"), QStringLiteral("1"));
    w.line(2, QStringLiteral("</ORDER_SLIP>"));
}

} // namespace

void exportSalesOrdersXml(Query& orders, Query& lines, LineBuffer& buffer, Feedback& feedback,
                          const QString& path)
{
    orders.setText(QStringLiteral("SELECT * FROM order_m order by id"));
    orders.open();
    const int count = orders.rowCount();
    // With no orders, the function returns before the buffer is cleared or any message is given.
    if (count == 0)
        return;
    const QString message = QString::number(count) + QStringLiteral(" sipariş var.");
    feedback.addLog(message);
    feedback.notify(message);

    buffer.clear();
    Writer w(buffer);
    // Indentation 0 keeps the declaration at the very start of the document, where XML requires
    // it.
    w.line(0, QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-9\"?>"));
    w.line(0, QStringLiteral("<SALES_ORDERS>"));
    for (; !orders.eof(); orders.next())
        writeOrderSlip(w, orders, lines);
    w.line(0, QStringLiteral("</SALES_ORDERS>"));
    buffer.saveToFile(path);
}

} // namespace pavora
