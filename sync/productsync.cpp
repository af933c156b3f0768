#include "productsync.h"
#include "pumpclock.h"

#include <QDateTime>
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
        while (!source.eof()) {
            pump();
            sendCurrentRow();
            source.next();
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
    // Only after the web write: a card whose write failed keeps its queue entries.
    dequeue(card.kod);

    // The dequeue may have taken queue rows of changes made since the card was read; the read after
    // it shows them. Each pass writes newer values, so this repeats only while the ERP keeps changing
    // the card within one round trip.
    for (std::vector<CardValues> newer = changedSinceSent({card}, priceList); !newer.empty();
         newer = changedSinceSent({card}, priceList)) {
        card = newer.front();
        writeCard(card);
        dequeue(card.kod);
    }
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

    m_data.FDQuery1.setText(webProductsText);
    m_data.FDQuery1.open();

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
