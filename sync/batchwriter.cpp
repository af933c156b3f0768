#include "batchwriter.h"

#include "erpdequeue.h"
#include "stampclock.h"

#include <QMap>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace pavora {

namespace {

// The most cards in one batch when the settings name no size. Larger batches cost the web server
// fewer scans of a table without an index on Kod and the link fewer round trips; this size keeps one
// batch's script within about a second on a 10 Mbit/s line even uncompressed, so the window's events
// still get their turn between batches (measured: docs/benchmarks.md, "scripts/bench link").
const int batchCardCap = 5000;
// At most this many codes in one ERP statement: SQL Server escalates a statement's row locks to a
// lock on the whole table at 5,000, which would stop every ERP user's save while it is held.
const qsizetype erpStatementCodes = 500;

// The script of a batch must fit into one packet of the server's max_allowed_packet. The estimate of
// its size counts each card's values and code; half the packet leaves room for what it does not count
// (the statements around them, a code's escaping), and 8 MiB keeps the agent's memory for one script
// small whatever the server allows.
qsizetype batchBytesFor(quint64 maxPacket)
{
    return qsizetype(std::min<quint64>(maxPacket / 2, 8 * 1024 * 1024));
}

// The length of a text in UTF-8, at most a few bytes over for surrogate pairs, without making it.
qsizetype utf8Size(const QString& text)
{
    qsizetype n = text.size();
    for (const QChar c : text) {
        if (c.unicode() >= 0x80)
            n += c.unicode() >= 0x800 ? 2 : 1;
    }
    return n;
}

// The codes in lists of at most erpStatementCodes. Codes that differ only in letter case or trailing
// blanks stay in one list: SQL Server's usual collations match them alike, so each ERP row is found by
// one list only and is read once.
QList<QStringList> erpCodeLists(const QStringList& codes)
{
    QMap<QString, QStringList> groups;
    for (const QString& code : codes) {
        QString key = code.toCaseFolded();
        while (key.endsWith(u' '))
            key.chop(1);
        groups[key] << code;
    }
    QList<QStringList> lists(1);
    for (const QStringList& group : std::as_const(groups)) {
        if (lists.last().size() + group.size() > erpStatementCodes && !lists.last().isEmpty())
            lists.append(QStringList());
        for (const QString& code : group) {
            if (lists.last().size() == erpStatementCodes)
                lists.append(QStringList());
            lists.last() << code;
        }
    }
    return lists;
}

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

// The re-read's select list: the source columns named as the list's own result names them, that is
// as the database spells them. A name typed here would compare by the database's collation, where
// "Islemli" is not "ISLEMLI"; the database's own spelling matches under any collation. Only the
// columns the push writes, since every further cell of a wide view costs the driver a conversion per
// row. "*" when a name would need quoting (whose form differs between servers) or the list has no
// result; the read matches its columns by name either way.
QString rereadColumns(const Query& list, const QString& priceColumn)
{
    const ResultSet& rows = list.result();
    if (rows.columnCount() == 0)
        return QStringLiteral("*");
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    QStringList names;
    const CardSource columns(list, priceColumn);
    for (const int index : columns.indices()) {
        if (index < 0)
            continue;
        const QString& name = rows.columns().at(index);
        if (!plain.match(name).hasMatch())
            return QStringLiteral("*");
        if (!names.contains(name))
            names << name;
    }
    return names.join(QStringLiteral(", "));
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
    const int setCards = m_host.pushSettings().batchCards;
    m_limits = {setCards > 0 ? setCards : batchCardCap, batchBytesFor(web.serverMaxPacket())};
    // The batch on the web whose codes are still queued, and the price column it was read with. Its
    // dequeue (on the ERP) runs while the web server writes the next batch: the two servers work at
    // the same time, and neither waits for the other's round trips.
    std::vector<BatchCard> written;
    QString writtenPrice;
    // The batch to send. While the web server runs a batch, the agent reads the next one from the
    // source, so that its script leaves as soon as the answer is in; it is read again when the events
    // let in between the two (a stop request, another price list) make it a different one.
    Batch current;
    bool readAhead = false;
    for (;;) {
        int first = 0;
        if (readAhead) {
            first = resume(current.first);
            const QString priceColumn = priceSource(m_host.pushSettings().priceList);
            if (first == current.first && priceColumn == current.price)
                current.standAfter(source);
            else
                current = readBatch(priceColumn);
        } else {
            if (source.eof())
                break;
            first = resume(source.recNo());
            // The price column is checked before anything of the batch is written.
            current = readBatch(priceSource(m_host.pushSettings().priceList));
        }
        std::vector<BatchCard>& batch = current.cards;
        std::vector<BatchCard> again;
        std::exception_ptr erpFailure;
        Batch next;
        readAhead = false;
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
            if (!erpFailure && !source.eof()) {
                const int after = source.recNo();
                try {
                    next = readBatch(current.price);
                    readAhead = !next.cards.empty();
                } catch (...) {
                    // Read again, and fail if it must, when that batch's turn comes.
                    source.moveTo(after);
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
        try {
            rewriteChanged(written, std::move(again), writtenPrice);
        } catch (...) {
            // The next run goes on after this batch, not after the one read ahead.
            if (readAhead)
                source.moveTo(next.first);
            throw;
        }
        written = std::move(batch);
        writtenPrice = current.price;
        if (readAhead)
            current = std::move(next);
    }
    if (!written.empty())
        rewriteChanged(written, dequeueBatch(written, writtenPrice), writtenPrice);
    web.endScripts();
}

void BatchWriter::Batch::standAfter(Query& source) const
{
    if (atEnd) {
        source.last();
        source.next();
    } else {
        source.moveTo(end);
    }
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

BatchWriter::Batch BatchWriter::readBatch(const QString& priceColumn)
{
    Query& source = m_data.stockCards;
    const CardSource columns(source, priceColumn);
    Batch batch;
    batch.first = source.recNo();
    batch.price = priceColumn;
    qsizetype bytes = 0;
    while (!source.eof() && int(batch.cards.size()) < m_limits.cards && bytes < m_limits.bytes) {
        BatchCard card = batchCard(source.result(), source.recNo() - 1, columns);
        // The card's values, its code in the update's list, and their separators.
        bytes += utf8Size(card.values) + utf8Size(card.kod) + 8;
        batch.cards.push_back(std::move(card));
        source.next();
    }
    batch.atEnd = source.eof();
    batch.end = source.recNo();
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
    // The batch is on the web: its codes leave the queue, and a read of its cards finds those the ERP
    // changed meanwhile (see dequeueUnlessChanged), each in statements of at most 500 codes inside the
    // one transaction.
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
    const QList<QStringList> lists = erpCodeLists(codes);
    try {
        std::vector<BatchCard> again = dequeueUnlessChanged(
            m_data.erp,
            [&] {
                for (const QStringList& list : lists) {
                    queue.setText(
                        QStringLiteral("DELETE FROM SENK WHERE ALAN_ID IN (%1)").arg(markers(list.size())));
                    bindAll(queue, list);
                    queue.execute();
                }
            },
            [&] {
                // Every card of a changed code goes again, so that duplicates of a code end as card by
                // card.
                std::vector<BatchCard> again;
                for (const QStringList& list : lists)
                    changedCards(list, sent, priceColumn, again);
                return again;
            });
        m_conflicts.reset();
        return again;
    } catch (const ErpLockConflict& conflict) {
        // The whole batch stays queued (its web rows hold the values sent) and goes again next tick.
        if (!m_conflicts.leaveForNextTick(conflict, codes))
            throw;
        return {};
    }
}

void BatchWriter::changedCards(const QStringList& codes, const QSet<QByteArray>& sent,
                               const QString& priceColumn, std::vector<BatchCard>& again) const
{
    Query& queue = m_data.dequeue;
    queue.setText(QStringLiteral("SELECT %1 FROM VStokKart WHERE Kod IN (%2)")
                      .arg(rereadColumns(m_data.stockCards, priceColumn), markers(codes.size())));
    bindAll(queue, codes);
    queue.open();
    const CardSource columns(queue, priceColumn);
    const ResultSet& current = queue.result();
    QSet<QString> changed;
    for (int row = 0; row < current.rowCount(); ++row) {
        if (!sent.contains(sourceCells(current, row, columns)))
            changed.insert(current.text(row, columns.indices().front()));
    }
    for (int row = 0; row < current.rowCount() && !changed.isEmpty(); ++row) {
        if (changed.contains(current.text(row, columns.indices().front())))
            again.push_back(batchCard(current, row, columns));
    }
    queue.close();
}

} // namespace pavora
