/*
 * Splits statement text at named markers in one left-to-right pass, copying quoted literals and
 * bracketed names whole so that a colon inside them stays text; withPlaceholders rejoins the
 * pieces with one placeholder per marker.
 */
#include "sqltext.h"

namespace pavora {

namespace {
bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}
} // namespace

SqlText SqlText::parse(const QString& text)
{
    SqlText out;
    QString piece;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c == u'\'' || c == u'"' || c == u'`' || c == u'[') {
            // Copy a quoted literal or bracketed name whole; a doubled closing quote stays inside it.
            const QChar close = c == u'[' ? QChar(u']') : c;
            piece += c;
            qsizetype j = i + 1;
            while (j < n) {
                piece += text[j];
                if (text[j] == close) {
                    // A doubled quote, as in 'it''s', keeps the literal going; brackets have no
                    // doubled form, so the first ] always closes.
                    if (close != u']' && j + 1 < n && text[j + 1] == close) {
                        piece += text[++j];
                    } else {
                        break;
                    }
                }
                ++j;
            }
            // An unclosed quote copies to the end of the text, leaving j at n so the outer loop
            // ends.
            i = j;
            continue;
        }
        // The check on the previous character leaves a double colon such as ::int as plain text.
        if (c == u':' && i + 1 < n && isNameChar(text[i + 1]) && (i == 0 || text[i - 1] != u':')) {
            qsizetype j = i + 1;
            while (j < n && isNameChar(text[j]))
                ++j;
            out.pieces << piece;
            piece.clear();
            out.markers << text.mid(i + 1, j - i - 1);
            i = j - 1;
            continue;
        }
        piece += c;
    }
    out.pieces << piece;
    return out;
}

QString SqlText::withPlaceholders(const QString& placeholder) const
{
    QString s = pieces.value(0);
    for (qsizetype i = 0; i < markers.size(); ++i)
        s += placeholder + pieces[i + 1];
    return s;
}

} // namespace pavora
