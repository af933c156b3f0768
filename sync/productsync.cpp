#include "productsync.h"
#include "pumpclock.h"

#include <QDateTime>
#include <QSet>
#include <algorithm>
#include <vector>

namespace pavora {

namespace {

// Statement texts are sent exactly as written, trailing blanks included.
const QString lookupText = QStringLiteral("SELECT * FROM StokKarti WHERE Kod =:pKod  ");
const QString insertText = QStringLiteral(
    "Insert Into StokKarti(Kod,Aciklama,Grup,Birim,Miktar,Miktar2,Fiyat,Fiyat2,KdvKod,KdvOran,KdvDahil,"
    "OzelKod1,OzelKod2,OzelKod3,OzelKod4,GuncellemeTarihi,B2B)VALUES (:pKod,:pAcik,:pGrup,:pBirim,"
    ":pMiktar,:pMiktar2,:pFiyat,:pFiyat2,:pKdvKod,:pKdvOran,:pKdvDah,:pOzelK1,:pOzelK2,:pOzelK3,"
    ":pOzelK4,:pTar,:pB2B); ");
const QString updateText = QStringLiteral(
    "UPDATE  StokKarti SET Aciklama=:pAcik,Grup=:pGrup,Birim=:pBirim,Miktar=:pMiktar,Miktar2=:pMiktar2,"
    "Fiyat=:pFiyat,Fiyat2=:pFiyat2,KdvKod=:pKdvKod,KdvOran=:pKdvOran,KdvDahil=:pKdvDah,OzelKod1=:pOzelK1,"
    "OzelKod2=:pOzelK2,OzelKod3=:pOzelK3,OzelKod4=:pOzelK4,GuncellemeTarihi=:pTar,B2B=:pB2B WHERE Kod=:pKod");
const QString dequeueText = QStringLiteral("DELETE FROM SENK where   ALAN_ID=:pID ");
const QString rereadText = QStringLiteral("SELECT * FROM VStokKart WHERE Kod IN (%1)");

const QString dropCodelessText = QStringLiteral("DELETE FROM SENK where  ALAN_ID IS NULL; ");
const QString queuedCodesText = QStringLiteral("SELECT ALAN_ID FROM SENK GROUP BY ALAN_ID");
const QString queuedCardsText =
    QStringLiteral("SELECT * FROM VStokKart  WHERE Kod IN (SELECT ALAN_ID FROM SENK) ");
const QString webProductsText = QStringLiteral("SELECT * FROM StokKarti");

const QString deleteAllText = QStringLiteral("DELETE FROM StokKarti WHERE FirmaId=:pId ; ");
// TRUNCATE would commit at once and could not be undone: the groups are emptied inside the transaction.
const QString emptyGroupsText = QStringLiteral("DELETE FROM grup; ");
const QString beginText = QStringLiteral("START TRANSACTION");
const QString commitText = QStringLiteral("COMMIT");
const QString rollbackText = QStringLiteral("ROLLBACK");
const QString erpGroupsText = QStringLiteral("SELECT  * From Grup  ");
const QString webGroupColumnsText = QStringLiteral("SELECT * FROM grup LIMIT 0");

const int pumpInterval = 500; // ms

// The web price column's source for the price-list setting. The selector offers the three lists; any
// other text would leave the price undefined, so the row is refused before it is written.
QString priceSource(const QString& priceList)
{
    if (priceList == QLatin1String("Fiyat2"))
        return QStringLiteral("Fiyat2");
    if (priceList == QLatin1String("Fiyat1"))
        return QStringLiteral("Fiyat1");
    if (priceList == QLatin1String("Fiyat3"))
        return QStringLiteral("Fiyat3");
    throw Error(QStringLiteral("Geçersiz liste fiyatı: ") + priceList);
}

QString quotedIdentifier(const QString& name)
{
    QString n = name;
    return u'`' + n.replace(u'`', QStringLiteral("``")) + u'`';
}

// Takes sent cards off the queue only if the ERP still holds the values sent: `dequeue` and `reread`
// (which returns what differs from what was sent) run as one ERP transaction, committed when nothing
// differs and rolled back otherwise, so the queue rows come back and stay until a later write of the
// newer values is confirmed the same way. A write of them that fails then leaves the card queued.
// Under READ COMMITTED (SQL Server's default) this leaves no window: a change the ERP committed before
// our DELETE had its queue row deleted by it and is visible to the re-read that follows, so we roll
// back; a change committed after the DELETE keeps its queue row whatever we do. (Under REPEATABLE READ
// the re-read's snapshot is taken at the re-read, after the DELETE: the same holds.) Any error inside
// rolls back as well, and the queue is as it was before the dequeue. On a queue table without
// transactions the rollback cannot bring the rows back: a failing re-write then loses the change's
// queue row as a plain dequeue would.
template <typename Dequeue, typename Reread>
auto dequeueUnlessChanged(ErpConnection& erp, Dequeue&& dequeue, Reread&& reread)
{
    ErpTransaction transaction(erp);
    dequeue();
    auto changed = reread();
    if (changed.empty())
        transaction.commit();
    else
        // Before the next web write, so that no lock on the queue is held across it.
        transaction.rollBack();
    return changed;
}

} // namespace

ProductSync::ProductSync(DataComponents& data, SyncHost& host) : m_data(data), m_host(host) {}

QString ProductSync::idleCaption()
{
    return QStringLiteral("Başlat");
}

QString ProductSync::runningCaption()
{
    return QStringLiteral("Durdur");
}

void ProductSync::requireNoRun() const
{
    if (m_running)
        throw Error(QStringLiteral("Ürün gönderimi sürerken bu işlem yapılamaz; gönderimin bitmesini "
                                   "bekleyin ya da durdurun"));
}

// ---- The product push

void ProductSync::dataTransfer()
{
    // Once a run has been asked to stop, the caption reads idle while the run still finishes its row;
    // a further call then is another stop request, never a second run over the same query.
    if (m_running || m_host.runCaption() == runningCaption()) {
        stopRequest();
        return;
    }
    run();
}

void ProductSync::stopRun()
{
    if (m_running && m_host.runCaption() == runningCaption())
        stopRequest();
}

void ProductSync::stopRequest()
{
    m_host.setBusy(false);
    m_host.setRunCaption(idleCaption());
    m_data.qUrunKart1.last();
}

void ProductSync::run()
{
    Query& source = m_data.qUrunKart1;
    m_running = true;
    m_host.setRunCaption(runningCaption());
    m_host.setBusy(true);
    try {
        m_host.setProgressMax(source.rowCount());
        m_host.addLog(QStringLiteral("Ürünler Gönderiliyor."));
        if (m_host.batchedPush()) {
            runBatches();
        } else {
            while (!source.eof()) {
                pump();
                sendCurrentRow();
                source.next();
            }
        }
        m_host.addLog(QStringLiteral("Ürün Gönderimi Bitti."));
        m_host.notify(QString::number(source.rowCount()) + QStringLiteral(" Ürün Güncellendi!"));
    } catch (...) {
        // A failed run goes back to idle, so the next call starts a run instead of silently stopping.
        m_running = false;
        m_host.setBusy(false);
        m_host.setRunCaption(idleCaption());
        throw;
    }
    m_host.setBusy(false);
    m_host.setRunCaption(idleCaption());
    m_running = false;
}

void ProductSync::pump()
{
    // The 32-bit tick wraps after about 49.7 days. What is measured is the time since the last pump
    // (the deadline less the interval), as an unsigned difference: it stays right across the wrap and
    // however long the push has been idle, where a plain comparison stops pumping after the wrap and a
    // signed difference stops it once the last pump lies more than 24.8 days back. A deadline of 0 is
    // the start value: the first run pumps at once, whatever the uptime.
    const quint32 deadline = pumpclock::deadline();
    const quint32 sinceLastPump = pumpclock::tickCount() - (deadline - quint32(pumpInterval));
    if (deadline == 0 || sinceLastPump > quint32(pumpInterval)) {
        m_host.processEvents();
        pumpclock::setDeadline(pumpclock::tickCount() + pumpInterval);
    }
}

CardValues CardValues::read(const Query& source, const QString& priceList)
{
    CardValues v;
    v.kod = source.asText(QStringLiteral("Kod"));
    v.aciklama = source.asText(QStringLiteral("Aciklama"));
    v.grup = source.asText(QStringLiteral("OzelKod"));
    v.fiyat = source.asFloat(priceSource(priceList));
    v.fiyat2 = source.asFloat(QStringLiteral("Fiyat3"));
    v.birim = source.asText(QStringLiteral("Birim"));
    v.miktar = source.asFloat(QStringLiteral("Miktar"));
    v.kdvOran = source.asFloat(QStringLiteral("Kdv"));
    v.kdvKod = source.asFloat(QStringLiteral("KdvKod"));
    v.ozelKod1 = source.asText(QStringLiteral("OzelKod2"));
    v.ozelKod2 = source.asText(QStringLiteral("OzelKod3"));
    v.ozelKod3 = source.asText(QStringLiteral("OzelKod4"));
    v.ozelKod4 = source.asText(QStringLiteral("OzelKod5"));
    v.b2b = source.asBoolean(QStringLiteral("Islemli"));
    return v;
}

void ProductSync::sendCurrentRow()
{
    const Query& source = m_data.qUrunKart1;
    const QString priceList = m_host.priceList();
    CardValues card = CardValues::read(source, priceList);
    writeCard(card);
    m_host.setProgressPosition(source.recNo());
    // Only after the web write: a card whose write failed keeps its queue entries. The card leaves the
    // queue only once a read after the dequeue finds the values written; each pass writes newer
    // values, so this repeats only while the ERP keeps changing the card within one round trip.
    for (;;) {
        std::vector<CardValues> newer;
        try {
            newer = dequeueUnlessChanged(
                m_data.ADOConnection1, [&] { dequeue(card.kod); },
                [&] { return changedSinceSent({card}, priceList); });
        } catch (const ErpLockConflict& conflict) {
            if (!leaveForNextTick(conflict, {card.kod}))
                throw;
            break;
        }
        m_lockConflicts = 0;
        if (newer.empty())
            break;
        card = newer.front();
        writeCard(card);
    }
}

namespace {
// A lock conflict in a dequeue shows in the log only, until this many have come in a row (about a
// minute of queue ticks): by then no ERP user's edit explains it, and the user is to be told.
const int lockConflictsShown = 12;
} // namespace

bool ProductSync::leaveForNextTick(const ErpLockConflict& conflict, const QStringList& codes)
{
    if (++m_lockConflicts >= lockConflictsShown) {
        m_lockConflicts = 0;
        return false;
    }
    // The ERP user wins: the dequeue was rolled back, the cards stay queued and go again at the next
    // tick. The server's message stays in the log, on the same line.
    m_host.addLog(QStringLiteral("ERP kaydı kilitli, bir sonraki turda gönderilecek: %1 (%2)")
                      .arg(codes.size() == 1 ? codes.front() : QStringLiteral("%1 ürün").arg(codes.size()),
                           conflict.message().section(u'\n', 0, 0)));
    return true;
}

void ProductSync::writeCard(const CardValues& card)
{
    Query& web = m_data.FDQuery1;
    web.setText(lookupText);
    web.bindText(QStringLiteral("pKod"), card.kod);
    web.open();
    const int found = web.rowCount();

    web.setText(found < 1 ? insertText : updateText);
    web.bindText(QStringLiteral("pKod"), card.kod);
    web.bindText(QStringLiteral("pAcik"), card.aciklama);
    web.bindText(QStringLiteral("pGrup"), card.grup);
    web.bindFloat(QStringLiteral("pFiyat"), card.fiyat);
    web.bindFloat(QStringLiteral("pFiyat2"), card.fiyat2);
    web.bindText(QStringLiteral("pBirim"), card.birim);
    web.bindFloat(QStringLiteral("pMiktar"), card.miktar);
    web.bindInteger(QStringLiteral("pMiktar2"), 0);
    web.bindFloat(QStringLiteral("pKdvOran"), card.kdvOran);
    web.bindFloat(QStringLiteral("pKdvKod"), card.kdvKod);
    web.bindInteger(QStringLiteral("pKdvDah"), 1);
    web.bindText(QStringLiteral("pOzelK1"), card.ozelKod1);
    web.bindText(QStringLiteral("pOzelK2"), card.ozelKod2);
    web.bindText(QStringLiteral("pOzelK3"), card.ozelKod3);
    web.bindText(QStringLiteral("pOzelK4"), card.ozelKod4);
    web.bindDateTime(QStringLiteral("pTar"), QDateTime::currentDateTime());
    web.bindBoolean(QStringLiteral("pB2B"), card.b2b);
    web.execute();
    m_host.cardsWritten({card.kod});
}

void ProductSync::dequeue(const QString& kod)
{
    Query& queue = m_data.ADOQuery2;
    queue.setText(dequeueText);
    queue.bindText(QStringLiteral("pID"), kod);
    queue.execute();
}

std::vector<CardValues> ProductSync::changedSinceSent(const std::vector<CardValues>& sent,
                                                      const QString& priceList)
{
    std::vector<CardValues> changed;
    if (sent.empty())
        return changed;
    QStringList markers;
    for (std::size_t i = 0; i < sent.size(); ++i)
        markers << QStringLiteral(":pKod%1").arg(i + 1);
    Query& reread = m_data.qUrunKart2;
    reread.setText(rereadText.arg(markers.join(u',')));
    for (std::size_t i = 0; i < sent.size(); ++i)
        reread.bindText(QStringLiteral("pKod%1").arg(i + 1), sent[i].kod);
    reread.open();

    // The server may match codes regardless of letter case and trailing blanks: only the exact code
    // counts. A card read back unchanged in any of its rows needs nothing more, so a code that stands
    // on several rows cannot send the push round in circles; a card gone from the view has nothing to
    // send.
    std::vector<std::vector<CardValues>> current(sent.size());
    for (; !reread.eof(); reread.next()) {
        const CardValues now = CardValues::read(reread, priceList);
        for (std::size_t i = 0; i < sent.size(); ++i) {
            if (sent[i].kod == now.kod)
                current[i].push_back(now);
        }
    }
    for (std::size_t i = 0; i < sent.size(); ++i) {
        const auto& rows = current[i];
        if (!rows.empty() && std::find(rows.begin(), rows.end(), sent[i]) == rows.end())
            changed.push_back(rows.front());
    }
    reread.close();
    return changed;
}

// ---- The batched push

namespace {

const int batchCards = 500;
// At most this many codes in one ERP statement: SQL Server escalates a statement's row locks to a
// lock on the whole table at 5,000, which would stop every ERP user's save while it is held.
const qsizetype erpStatementCodes = 500;
// The VALUES text of one batch, in UTF-8 bytes: well within the packet size that servers accept by
// default (4 MiB and more since MySQL 5.6 and MariaDB 10.2).
const qsizetype batchBytes = 1024 * 1024;

// The written columns; the time stamp last, since it is the one value taken at the write.
const QString batchColumns =
    QStringLiteral("Kod,Aciklama,Grup,Birim,Miktar,Miktar2,Fiyat,Fiyat2,KdvKod,KdvOran,"
                   "KdvDahil,OzelKod1,OzelKod2,OzelKod3,OzelKod4,B2B,GuncellemeTarihi");
const QStringList batchValueColumns = batchColumns.split(u',').mid(1);
const QString batchTable = QStringLiteral("PavoraTopluGonderim");

// The values in the order of batchColumns, bound as the insert and the update bind them.
const SqlText& batchValuesText()
{
    static const SqlText text = SqlText::parse(
        QStringLiteral("(:pKod,:pAcik,:pGrup,:pBirim,:pMiktar,:pMiktar2,:pFiyat,:pFiyat2,:pKdvKod,:pKdvOran,"
                       ":pKdvDah,:pOzelK1,:pOzelK2,:pOzelK3,:pOzelK4,:pB2B"));
    return text;
}

// ":p0,:p1,..." for n values.
QString markers(qsizetype n)
{
    QStringList out;
    out.reserve(n);
    for (qsizetype i = 0; i < n; ++i)
        out << QStringLiteral(":p%1").arg(i);
    return out.join(u',');
}

// The source columns that batchValues() reads, in its order.
QStringList batchSourceNames(const QString& priceColumn)
{
    return {QStringLiteral("Kod"),      QStringLiteral("Aciklama"), QStringLiteral("OzelKod"),
            QStringLiteral("Birim"),    QStringLiteral("Miktar"),   priceColumn,
            QStringLiteral("Fiyat3"),   QStringLiteral("KdvKod"),   QStringLiteral("Kdv"),
            QStringLiteral("OzelKod2"), QStringLiteral("OzelKod3"), QStringLiteral("OzelKod4"),
            QStringLiteral("OzelKod5"), QStringLiteral("Islemli")};
}

// The cells batchValues() reads, as fetched, NULLs told apart.
QByteArray sourceCells(const ResultSet& rows, int row, const std::vector<int>& columns)
{
    QByteArray out;
    for (const int c : columns) {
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

std::vector<int> ProductSync::batchSourceColumns(const Query& query, const QString& priceColumn)
{
    std::vector<int> columns;
    for (const QString& name : batchSourceNames(priceColumn)) {
        const int c = query.result().columnIndex(name);
        if (c < 0)
            throw DbError(QStringLiteral("%1: Field '%2' not found").arg(query.objectName(), name));
        columns.push_back(c);
    }
    return columns;
}

QString ProductSync::batchValues(const ResultSet& rows, int row, const std::vector<int>& columns) const
{
    // Read as Query's asText, asFloat and asBoolean read: NULL is "", 0 or false.
    using Type = ParamValue::Type;
    const auto text = [&](int i) {
        return ParamValue{.type = Type::Text, .text = rows.text(row, columns[std::size_t(i)])};
    };
    const auto number = [&](int i) {
        return ParamValue{.type = Type::Float,
                          .number = Query::toFloat(rows.utf8(row, columns[std::size_t(i)]))};
    };
    const auto integer = [](qint32 n) { return ParamValue{.type = Type::Integer, .integer = n}; };
    const std::vector<ParamValue> values = {
        text(0),
        text(1),
        text(2),
        text(3),
        number(4),
        integer(0),
        number(5),
        number(6),
        number(7),
        number(8),
        integer(1),
        text(9),
        text(10),
        text(11),
        text(12),
        ParamValue{.type = Type::Boolean, .boolean = Query::toBoolean(rows.utf8(row, columns[13]))},
    };
    return m_data.FDConnection1.substitute(batchValuesText(), values);
}

ProductSync::BatchCard ProductSync::batchCard(const ResultSet& rows, int row,
                                              const std::vector<int>& columns) const
{
    return {rows.text(row, columns[0]), batchValues(rows, row, columns), sourceCells(rows, row, columns)};
}

void ProductSync::runBatches()
{
    Query& source = m_data.qUrunKart1;
    WebConnection& web = m_data.FDConnection1;
    // Values are escaped by the open connection, as the card-by-card statements are.
    web.open();
    // The batch on the web whose codes are still queued, and the price column it was read with. Its
    // dequeue (on the ERP) runs while the web server writes the next batch: the two servers work at
    // the same time, and neither waits for the other's round trips.
    std::vector<BatchCard> written;
    QString writtenPrice;
    while (!source.eof()) {
        pump();
        // A stop request in the pump has moved the source to its last row: that row is the last batch.
        if (source.eof())
            break;
        const int first = source.recNo();
        // The price column is checked before anything of the batch is written.
        const QString priceColumn = priceSource(m_host.priceList());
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

void ProductSync::rewriteChanged(std::vector<BatchCard>& batch, std::vector<BatchCard> again,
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

std::vector<ProductSync::BatchCard> ProductSync::nextBatch(const QString& priceColumn)
{
    Query& source = m_data.qUrunKart1;
    const std::vector<int> columns = batchSourceColumns(source, priceColumn);
    std::vector<BatchCard> batch;
    qsizetype bytes = 0;
    while (!source.eof() && int(batch.size()) < batchCards && bytes < batchBytes) {
        const int row = source.recNo() - 1;
        BatchCard card = batchCard(source.result(), row, columns);
        bytes += card.values.toUtf8().size() + 32;
        batch.push_back(std::move(card));
        source.next();
    }
    return batch;
}

QStringList ProductSync::batchScript(const std::vector<BatchCard>& cards) const
{
    // One round trip for the whole batch. The cards go into a temporary table with the web table's
    // own column types, so every value is converted as the card-by-card insert converts it; its unique
    // key on Kod compares codes as the web table does, and a code twice in the batch keeps its first
    // spelling with its last values, as card by card. Then every web row of a code held there is
    // updated (duplicates on the web too) and the codes found nowhere are inserted once. Nothing here
    // looks a code up in the web table per card, so a table without an index on Kod is read once.
    const QString stamp = QStringLiteral(",'%1')").arg(
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")));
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
            codes << m_data.FDConnection1.substitute(
                codeText, {ParamValue{.type = ParamValue::Type::Text, .text = card.kod}});
        }
    }
    QStringList fromBatch, fromInsert;
    for (const QString& c : batchValueColumns) {
        fromBatch << QStringLiteral("s.%1=t.%1").arg(c);
        fromInsert << QStringLiteral("%1=VALUES(%1)").arg(c);
    }
    return {
        QStringLiteral("DROP TEMPORARY TABLE IF EXISTS %1").arg(batchTable),
        QStringLiteral("CREATE TEMPORARY TABLE %1 (Bulundu TINYINT NOT NULL DEFAULT 0, UNIQUE KEY (Kod)) "
                       "SELECT %2 FROM StokKarti LIMIT 0")
            .arg(batchTable, batchColumns),
        QStringLiteral("START TRANSACTION"),
        QStringLiteral("INSERT INTO %1 (%2) VALUES %3 ON DUPLICATE KEY UPDATE %4")
            .arg(batchTable, batchColumns, values, fromInsert.join(u',')),
        // The list of codes spares the join's lookup for the web rows of other codes.
        QStringLiteral("UPDATE StokKarti s JOIN %1 t ON s.Kod=t.Kod SET %2,t.Bulundu=1 WHERE s.Kod IN (%3)")
            .arg(batchTable, fromBatch.join(u','), codes.join(u',')),
        QStringLiteral("INSERT INTO StokKarti (%2) SELECT %2 FROM %1 WHERE Bulundu=0")
            .arg(batchTable, batchColumns),
        QStringLiteral("COMMIT"),
    };
}

void ProductSync::finishBatch()
{
    try {
        m_data.FDConnection1.finishScript();
    } catch (...) {
        // Undoes what the batch wrote (on a table whose engine has transactions); on a broken link the
        // server has already done so.
        if (m_data.FDConnection1.isOpen()) {
            try {
                m_data.FDQuery1.setText(QStringLiteral("ROLLBACK"));
                m_data.FDQuery1.execute();
            } catch (...) {
                // The batch's own error is the one the user must see.
            }
        }
        throw;
    }
}

void ProductSync::writeBatch(const std::vector<BatchCard>& cards)
{
    m_data.FDConnection1.sendScript(batchScript(cards));
    finishBatch();
}

std::vector<ProductSync::BatchCard> ProductSync::dequeueBatch(const std::vector<BatchCard>& cards,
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
    Query& queue = m_data.ADOQuery2;
    try {
        std::vector<BatchCard> again = dequeueUnlessChanged(
            m_data.ADOConnection1,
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
        m_lockConflicts = 0;
        return again;
    } catch (const ErpLockConflict& conflict) {
        if (!leaveForNextTick(conflict, codes))
            throw;
        return {};
    }
}

void ProductSync::changedCards(Query& queue, const QStringList& codes, const QSet<QByteArray>& sent,
                               const QString& priceColumn, std::vector<BatchCard>& again) const
{
    // Every column, matched by name as the card-by-card read matches them: a select list typed here
    // would compare by the database's collation, where "Islemli" is not "ISLEMLI".
    queue.setText(QStringLiteral("SELECT * FROM VStokKart WHERE Kod IN (%1)").arg(markers(codes.size())));
    bindAll(queue, codes);
    queue.open();
    const std::vector<int> columns = batchSourceColumns(queue, priceColumn);
    const ResultSet& current = queue.result();
    QSet<QString> changed;
    for (int row = 0; row < current.rowCount(); ++row) {
        if (!sent.contains(sourceCells(current, row, columns)))
            changed.insert(current.text(row, columns[0]));
    }
    // Every card of a changed code goes again, so that duplicates of a code end as card by card.
    for (int row = 0; row < current.rowCount() && !changed.isEmpty(); ++row) {
        if (changed.contains(current.text(row, columns[0])))
            again.push_back(batchCard(current, row, columns));
    }
    queue.close();
}

// ---- The change-queue cycle

bool ProductSync::switchAutoSync(bool on, bool erpOpen)
{
    m_host.setAutoSync(on);
    return on && erpOpen;
}

void ProductSync::runQueueCycle()
{
    // A tick that falls due inside a run's pump would reopen the stock-card query and the web
    // connection under the running push.
    if (m_running)
        return;

    Query& queue = m_data.ADOQuery1;
    queue.setText(dropCodelessText);
    queue.execute();
    queue.setText(queuedCodesText);
    queue.open();
    const int queued = queue.rowCount();
    m_host.setQueueCount(QString::number(queued));
    if (queued < 1)
        return;
    m_host.addLog(QString::number(queued) + QStringLiteral(" Ürün."));

    m_data.qUrunKart1.setText(queuedCardsText);
    m_data.qUrunKart1.open();

    m_data.FDConnection1.close();
    m_data.FDConnection1.setLogin(m_host.webLogin());
    m_data.FDConnection1.open();
    m_host.setStatus(QStringLiteral("B2B Bağlandı"));
    m_host.addLog(QStringLiteral("B2B Server başladı"));
    m_host.notify(QStringLiteral("B2B Server Bağlandı"));

    // The batched push never reads this result, and on a large web table it is most of the tick.
    if (!m_host.batchedPush()) {
        m_data.FDQuery1.setText(webProductsText);
        m_data.FDQuery1.open();
    }

    dataTransfer();

    m_data.FDConnection1.close();
    m_host.setStatus(QStringLiteral("B2B Güncelleme OK!"));
    m_host.addLog(QStringLiteral("B2B Server Ok."));
}

// ---- Bulk web commands

void ProductSync::sendAll()
{
    dataTransfer();
}

void ProductSync::deleteAll()
{
    Query& web = m_data.FDQuery1;
    web.setText(deleteAllText);
    web.bindText(QStringLiteral("pId"), m_host.firmNumber());
    web.execute();
    m_host.addLog(QStringLiteral("Tüm Ürünler Silindi."));
}

void ProductSync::sendGroups()
{
    // Everything is read before the web table is emptied, so a failing read loses nothing.
    Query& groups = m_data.qGrup1;
    groups.setText(erpGroupsText);
    groups.open();
    while (!groups.eof())
        groups.next();

    Query& web = m_data.FDQuery1;
    web.setText(webGroupColumnsText);
    web.open();
    const QStringList webColumns = web.result().columns();

    // The columns both tables carry, matched regardless of letter case: ERP column index, web name.
    const ResultSet& erp = groups.result();
    std::vector<std::pair<int, QString>> shared;
    for (int c = 0; c < erp.columnCount(); ++c) {
        for (const QString& w : webColumns) {
            if (w.compare(erp.columns().at(c), Qt::CaseInsensitive) == 0) {
                shared.emplace_back(c, w);
                break;
            }
        }
    }
    if (shared.empty())
        throw Error(QStringLiteral("Grup ve grup tablolarının ortak sütunu yok; gruplar gönderilemedi"));

    // One transaction: the web's groups are either all replaced or left as they were. (A table
    // without transactions keeps whatever was done before the failing row.)
    web.setText(beginText);
    web.execute();
    try {
        web.setText(emptyGroupsText);
        web.execute();
        m_host.addLog(QStringLiteral("Gruplar Gönderiliyor."));

        for (int r = 0; r < erp.rowCount(); ++r) {
            // A NULL cell is left out, so the web column takes its own default.
            QStringList columns, markers;
            QStringList values;
            for (const auto& [c, name] : shared) {
                if (erp.isNull(r, c))
                    continue;
                columns << quotedIdentifier(name);
                markers << QStringLiteral(":p%1").arg(markers.size() + 1);
                values << erp.text(r, c);
            }
            web.setText(QStringLiteral("INSERT INTO grup (%1) VALUES (%2)")
                            .arg(columns.join(u','), markers.join(u',')));
            for (qsizetype i = 0; i < values.size(); ++i)
                web.bindText(QStringLiteral("p%1").arg(i + 1), values.at(i));
            web.execute();
        }
        web.setText(commitText);
        web.execute();
    } catch (...) {
        rollBack(web);
        throw;
    }
}

void ProductSync::rollBack(Query& web)
{
    // Only on the session that holds the transaction: an implicit open would start another one.
    if (!web.connection().isOpen())
        return;
    try {
        web.setText(rollbackText);
        web.execute();
    } catch (const std::exception&) {
        // The server discards an unfinished transaction with its session; the caller's error is the
        // one to show.
        web.connection().close();
    }
}

} // namespace pavora
