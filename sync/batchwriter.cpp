#include "batchwriter.h"

#include "erpdequeue.h"
#include "stampclock.h"

#include <QSet>

namespace pavora {

namespace {

const int batchCards = 500;
// At most this many codes in one ERP statement: SQL Server escalates a statement's row locks to a
// lock on the whole table at 5,000, which would stop every ERP user's save while it is held.
const qsizetype erpStatementCodes = 500;
// The VALUES text of one batch, in UTF-8 bytes: well within the packet size that servers accept by
// default (4 MiB and more since MySQL 5.6 and MariaDB 10.2).
const qsizetype batchBytes = 1024 * 1024;

const QString batchTable = QStringLiteral("PavoraTopluGonderim");

// ":p0,:p1,..." for n values.
QString markers(qsizetype n)
{
    QStringList out;
    out.reserve(n);
    for (qsizetype i = 0; i < n; ++i)
        out << QStringLiteral(":p%1").arg(i);
    return out.join(u',');
}

// The source cells of a card's values, as fetched, NULLs told apart.
QByteArray sourceCells(const ResultSet& rows, int row, const CardSource& source)
{
    QByteArray out;
    for (const int c : source.indices()) {
        if (c < 0)
            continue;
        if (rows.isNull(row, c))
            out += '\x01';
        else
            out += rows.utf8(row, c);
        out += '\0';
    }
    return out;
}

void bindAll(Query& query, const QStringList& texts)
{
    for (qsizetype i = 0; i < texts.size(); ++i)
        query.bindText(QStringLiteral("p%1").arg(i), texts.at(i));
}

} // namespace

BatchWriter::BatchCard BatchWriter::batchCard(const ResultSet& rows, int row, const CardSource& source) const
{
    const CardValues card = CardValues::read(rows, row, source);
    return {card.kod(), m_data.web.substitute(batchValuesText(), card.values),
            sourceCells(rows, row, source)};
}

void BatchWriter::run(const Resume& resume)
{
    Query& source = m_data.stockCards;
    WebConnection& web = m_data.web;
    // Values are escaped by the open connection, as the card-by-card statements are.
    web.open();
    // The batch on the web whose codes are still queued, and the price column it was read with. Its
    // dequeue (on the ERP) runs while the web server writes the next batch: the two servers work at
    // the same time, and neither waits for the other's round trips.
    std::vector<BatchCard> written;
    QString writtenPrice;
    while (!source.eof()) {
        const int first = resume(source.recNo());
        // The price column is checked before anything of the batch is written.
        const QString priceColumn = priceSource(m_host.pushSettings().priceList);
        std::vector<BatchCard> batch = nextBatch(priceColumn);
        std::vector<BatchCard> again;
        std::exception_ptr erpFailure;
        try {
            web.sendScript(batchScript(batch));
            if (!written.empty()) {
                try {
                    again = dequeueBatch(written, writtenPrice);
                } catch (...) {
                    // The web's answer is read first: the connection takes nothing else before it.
                    erpFailure = std::current_exception();
                }
            }
            finishBatch();
        } catch (...) {
            // As card by card, the failing cards are where the source stands for the next run.
            source.moveTo(first);
            throw;
        }
        m_host.setProgressPosition(first + int(batch.size()) - 1);
        QStringList codes;
        for (const BatchCard& card : batch)
            codes << card.kod;
        m_host.cardsWritten(codes);
        if (erpFailure)
            std::rethrow_exception(erpFailure);
        rewriteChanged(written, std::move(again), writtenPrice);
        written = std::move(batch);
        writtenPrice = priceColumn;
    }
    if (!written.empty())
        rewriteChanged(written, dequeueBatch(written, writtenPrice), writtenPrice);
    web.endScripts();
}

void BatchWriter::rewriteChanged(std::vector<BatchCard>& batch, std::vector<BatchCard> again,
                                 const QString& priceColumn)
{
    // The batch leaves the queue once a read after its dequeue finds every card as written; the cards
    // changed meanwhile go again (replacing what was sent of their codes), and the whole batch is
    // dequeued and read again.
    while (!again.empty()) {
        writeBatch(again);
        QSet<QString> changed;
        for (const BatchCard& card : again)
            changed.insert(card.kod);
        std::erase_if(batch, [&](const BatchCard& card) { return changed.contains(card.kod); });
        batch.insert(batch.end(), std::make_move_iterator(again.begin()),
                     std::make_move_iterator(again.end()));
        again = dequeueBatch(batch, priceColumn);
    }
}

std::vector<BatchWriter::BatchCard> BatchWriter::nextBatch(const QString& priceColumn)
{
    Query& source = m_data.stockCards;
    const CardSource columns(source, priceColumn);
    std::vector<BatchCard> batch;
    qsizetype bytes = 0;
    while (!source.eof() && int(batch.size()) < batchCards && bytes < batchBytes) {
        BatchCard card = batchCard(source.result(), source.recNo() - 1, columns);
        bytes += card.values.toUtf8().size() + 32;
        batch.push_back(std::move(card));
        source.next();
    }
    return batch;
}

QStringList BatchWriter::batchScript(const std::vector<BatchCard>& cards) const
{
    // One round trip for the whole batch. The cards go into a temporary table with the web table's
    // own column types, so every value is converted as the card-by-card insert converts it; its unique
    // key on Kod compares codes as the web table does, and a code twice in the batch keeps its first
    // spelling with its last values, as card by card. Then every web row of a code held there is
    // updated (duplicates on the web too) and the codes found nowhere are inserted once. Nothing here
    // looks a code up in the web table per card, so a table without an index on Kod is read once.
    const QString stamp =
        QStringLiteral(",'%1')").arg(stampclock::now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")));
    static const SqlText codeText = SqlText::parse(QStringLiteral(":pKod"));
    QString values;
    QStringList codes;
    QSet<QString> seen;
    for (const BatchCard& card : cards) {
        if (!values.isEmpty())
            values += u',';
        values += card.values + stamp;
        if (!seen.contains(card.kod)) {
            seen.insert(card.kod);
            codes << m_data.web.substitute(codeText,
                                           {ParamValue{.type = ParamValue::Type::Text, .text = card.kod}});
        }
    }
    QStringList fromBatch, fromInsert;
    for (const QString& c : batchValueColumns()) {
        fromBatch << QStringLiteral("s.%1=t.%1").arg(c);
        fromInsert << QStringLiteral("%1=VALUES(%1)").arg(c);
    }
    const QString& columns = batchColumnList();
    return {
        QStringLiteral("DROP TEMPORARY TABLE IF EXISTS %1").arg(batchTable),
        QStringLiteral("CREATE TEMPORARY TABLE %1 (Bulundu TINYINT NOT NULL DEFAULT 0, UNIQUE KEY (Kod)) "
                       "SELECT %2 FROM StokKarti LIMIT 0")
            .arg(batchTable, columns),
        QStringLiteral("START TRANSACTION"),
        QStringLiteral("INSERT INTO %1 (%2) VALUES %3 ON DUPLICATE KEY UPDATE %4")
            .arg(batchTable, columns, values, fromInsert.join(u',')),
        // The list of codes spares the join's lookup for the web rows of other codes.
        QStringLiteral("UPDATE StokKarti s JOIN %1 t ON s.Kod=t.Kod SET %2,t.Bulundu=1 WHERE s.Kod IN (%3)")
            .arg(batchTable, fromBatch.join(u','), codes.join(u',')),
        QStringLiteral("INSERT INTO StokKarti (%2) SELECT %2 FROM %1 WHERE Bulundu=0")
            .arg(batchTable, columns),
        QStringLiteral("COMMIT"),
    };
}

void BatchWriter::finishBatch()
{
    try {
        m_data.web.finishScript();
    } catch (...) {
        // Undoes what the batch wrote (on a table whose engine has transactions); on a broken link the
        // server has already done so.
        if (m_data.web.isOpen()) {
            try {
                m_data.webStatement.setText(QStringLiteral("ROLLBACK"));
                m_data.webStatement.execute();
            } catch (...) {
                // The batch's own error is the one the user must see.
            }
        }
        throw;
    }
}

void BatchWriter::writeBatch(const std::vector<BatchCard>& cards)
{
    m_data.web.sendScript(batchScript(cards));
    finishBatch();
}

std::vector<BatchWriter::BatchCard> BatchWriter::dequeueBatch(const std::vector<BatchCard>& cards,
                                                              const QString& priceColumn)
{
    // The batch is on the web: its codes leave the queue in one statement, and one read of its cards
    // finds those the ERP changed meanwhile (see dequeueUnlessChanged).
    QStringList codes;
    QSet<QString> seen;
    QSet<QByteArray> sent;
    for (const BatchCard& card : cards) {
        if (!seen.contains(card.kod)) {
            seen.insert(card.kod);
            codes << card.kod;
        }
        sent.insert(card.read);
    }
    Query& queue = m_data.dequeue;
    try {
        std::vector<BatchCard> again = dequeueUnlessChanged(
            m_data.erp,
            [&] {
                for (qsizetype i = 0; i < codes.size(); i += erpStatementCodes) {
                    const QStringList part = codes.mid(i, erpStatementCodes);
                    queue.setText(
                        QStringLiteral("DELETE FROM SENK WHERE ALAN_ID IN (%1)").arg(markers(part.size())));
                    bindAll(queue, part);
                    queue.execute();
                }
            },
            [&] {
                std::vector<BatchCard> again;
                for (qsizetype i = 0; i < codes.size(); i += erpStatementCodes)
                    changedCards(queue, codes.mid(i, erpStatementCodes), sent, priceColumn, again);
                return again;
            });
        m_conflicts.reset();
        return again;
    } catch (const ErpLockConflict& conflict) {
        if (!m_conflicts.leaveForNextTick(conflict, codes))
            throw;
        return {};
    }
}

void BatchWriter::changedCards(Query& queue, const QStringList& codes, const QSet<QByteArray>& sent,
                               const QString& priceColumn, std::vector<BatchCard>& again) const
{
    // Every column, matched by name as the card-by-card read matches them: a select list typed here
    // would compare by the database's collation, where "Islemli" is not "ISLEMLI".
    queue.setText(QStringLiteral("SELECT * FROM VStokKart WHERE Kod IN (%1)").arg(markers(codes.size())));
    bindAll(queue, codes);
    queue.open();
    const CardSource columns(queue, priceColumn);
    const ResultSet& current = queue.result();
    QSet<QString> changed;
    for (int row = 0; row < current.rowCount(); ++row) {
        if (!sent.contains(sourceCells(current, row, columns)))
            changed.insert(current.text(row, columns.indices().front()));
    }
    // Every card of a changed code goes again, so that duplicates of a code end as card by card.
    for (int row = 0; row < current.rowCount() && !changed.isEmpty(); ++row) {
        if (changed.contains(current.text(row, columns.indices().front())))
            again.push_back(batchCard(current, row, columns));
    }
    queue.close();
}

} // namespace pavora
