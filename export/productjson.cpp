/*
 * Builds the web shop's product list. productJsonStatement splices a checked firm number into a
 * Logo item query, and exportProductJson walks the rows and writes one JSON object per item into a
 * LineBuffer. For each field, jsonEscaped escapes the value and memberLine turns it into one
 * pre-encoded "key":"value" line. Each value is encoded as UTF-8 or in the Turkish code page,
 * chosen per field, and the buffer is saved to the file only after the last row.
 */
#include "productjson.h"

#include "ansitext.h"
#include "error.h"
#include "numbertext.h"
#include "query.h"

#include <algorithm>
#include <cstring>

namespace pavora {

QString productJsonStatement(const QString& firm)
{
    // The column aliases are the names exportProductJson reads. Firm "001" gives tables
    // LG_001_ITEMS, LG_001_PRCLIST and so on, so the caller must pass a firm number that checkFirm
    // has accepted.
    return QStringLiteral("SELECT I.LOGICALREF NO,I.CODE BARKOD,I.NAME URUN,I.VAT KDV,I.SPECODE2 GRUP,"
                          "I.SPECODE3 GRUP2,I.SPECODE4 GRUP3,I.SPECODE5 GRUP4,U.CODE BIRIM,P.PRICE FIYAT,"
                          "B.BARCODE \tFROM LG_") +
           firm + QStringLiteral("_ITEMS I LEFT JOIN LG_") + firm +
           QStringLiteral("_PRCLIST P ON I.LOGICALREF=P.CARDREF JOIN LG_") + firm +
           QStringLiteral("_UNITBARCODE B ON I.LOGICALREF=B.ITEMREF LEFT JOIN LG_") + firm +
           QStringLiteral("_UNITSETF U ON I.UNITSETREF=U.LOGICALREF \t WHERE P.PTYPE=2 AND B.LINENR=1   ");
}

QString jsonEscaped(const QString& value)
{
    // Most values need no escape: hand them back without copying.
    const auto plain = [](QChar c) { return c.unicode() >= 0x20 && c != u'"' && c != u'\\'; };
    // A single control character, quote or backslash anywhere sends the whole text through the
    // copying loop below.
    if (std::all_of(value.cbegin(), value.cend(), plain))
        return value;
    QString out;
    out.reserve(value.size());
    for (const QChar c : value) {
        switch (c.unicode()) {
        case u'"':
            out += QLatin1String("\\\"");
            break;
        case u'\\':
            out += QLatin1String("\\\\");
            break;
        case u'\n':
            out += QLatin1String("\\n");
            break;
        case u'\r':
            out += QLatin1String("\\r");
            break;
        case u'\t':
            out += QLatin1String("\\t");
            break;
        default:
            if (c.unicode() < 0x20)
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    return out;
}

namespace {

void checkFirm(const QString& firm)
{
    // An empty firm starts out false, so it throws too. "001" passes and "01A" throws, which keeps
    // anything but digits out of the table names.
    bool digits = !firm.isEmpty();
    for (const QChar c : firm)
        digits = digits && c >= u'0' && c <= u'9';
    if (!digits)
        throw Error(QStringLiteral("Geçersiz firma numarası: ") + firm);
}

// The web shop's importer reads the name, unit and group values as UTF-8 and everything else in the
// Turkish code page, so each member line mixes the two.
enum class Bytes
{
    Windows1254,
    Utf8
};

// One allocation per line: a 100,000-item export builds 1.3 million of them.
QByteArray memberLine(const char* key, const QString& value, Bytes bytes, bool last = false)
{
    const QString escaped = jsonEscaped(value);
    const QByteArray encoded = bytes == Bytes::Utf8 ? escaped.toUtf8() : toAnsi(escaped);
    const qsizetype keyLength = qsizetype(std::strlen(key));
    QByteArray line;
    // The 6 counts the opening quote, the three characters of ":" and at most a closing quote and
    // comma. Key "price" with value "12.5" gives "price":"12.5",.
    line.reserve(keyLength + encoded.size() + 6);
    line.append('"').append(key, keyLength).append("\":\"", 3).append(encoded).append(last ? "\"" : "\",");
    return line;
}

QString priceText(const Query& q)
{
    // A missing price becomes an empty text, so both the price and price2 members then hold "".
    if (q.isNull(QStringLiteral("FIYAT")))
        return QString();
    return QString::fromLatin1(generalNumberText(q.asFloat(QStringLiteral("FIYAT"))));
}

} // namespace

void exportProductJson(Connection& erp, const QString& firm, LineBuffer& buffer, const QString& path)
{
    // The check runs before the statement is built, because the firm number goes into it unquoted.
    checkFirm(firm);
    Query q(erp, QStringLiteral("qUrunJSON"));
    q.setText(productJsonStatement(firm));
    q.open();

    buffer.clear();
    buffer.appendLine(QStringLiteral("["));
    for (; !q.eof(); q.next()) {
        QString name = q.asText(QStringLiteral("URUN"));
        // Double quotes in the name become apostrophes, so the title and description members carry
        // none to escape.
        name.replace(u'"', u'\'');
        const QString price = priceText(q);
        buffer.appendLine(QStringLiteral("{"));
        buffer.appendBytes(memberLine("refno", q.asText(QStringLiteral("NO")), Bytes::Windows1254));
        buffer.appendBytes(memberLine("title", name, Bytes::Utf8));
        buffer.appendBytes(memberLine("description", name, Bytes::Utf8));
        buffer.appendBytes(memberLine("price", price, Bytes::Windows1254));
        buffer.appendBytes(memberLine("image", q.asText(QStringLiteral("BARKOD")), Bytes::Windows1254));
        buffer.appendBytes(memberLine("qtn", q.asText(QStringLiteral("BIRIM")), Bytes::Utf8));
        buffer.appendBytes(memberLine("created_at", QString(), Bytes::Windows1254));
        buffer.appendBytes(memberLine("updated_at", QString(), Bytes::Windows1254));
        buffer.appendBytes(memberLine("grup_title", q.asText(QStringLiteral("GRUP")), Bytes::Utf8));
        buffer.appendBytes(memberLine("grup2", q.asText(QStringLiteral("GRUP2")), Bytes::Utf8));
        buffer.appendBytes(memberLine("grup3", q.asText(QStringLiteral("GRUP3")), Bytes::Utf8));
        buffer.appendBytes(memberLine("grup4", q.asText(QStringLiteral("GRUP4")), Bytes::Utf8));
        buffer.appendBytes(memberLine("price2", price, Bytes::Windows1254, true));
        buffer.appendLine(QStringLiteral("},"));
    }
    // Every item closes with "},", so an empty object ends the array and the comma after the last
    // item still precedes a value.
    buffer.appendLine(QStringLiteral("{"));
    buffer.appendLine(QStringLiteral("}"));
    buffer.appendLine(QStringLiteral("]"));
    buffer.saveToFile(path);
}

} // namespace pavora
