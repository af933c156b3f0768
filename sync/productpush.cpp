#include "productpush.h"

#include "erpdequeue.h"
#include "pumpclock.h"
#include "stampclock.h"

#include <algorithm>

namespace pavora {

namespace {

// Statement texts are sent exactly as written, trailing blanks included.
const QString lookupText = QStringLiteral("SELECT * FROM StokKarti WHERE Kod =:pKod  ");
const QString dequeueText = QStringLiteral("DELETE FROM SENK where   ALAN_ID=:pID ");
const QString rereadText = QStringLiteral("SELECT * FROM VStokKart WHERE Kod IN (%1)");

const int pumpInterval = 500; // ms

} // namespace

QString ProductPush::captionFor(RunState state)
{
    return state == RunState::Running ? QStringLiteral("Durdur") : QStringLiteral("Başlat");
}

void ProductPush::setState(RunState state)
{
    m_state = state;
    if (state == RunState::Running) {
        m_host.setRunCaption(captionFor(state));
        m_host.setBusy(true);
    } else {
        m_host.setBusy(false);
        m_host.setRunCaption(captionFor(state));
    }
}

void ProductPush::requireNoRun() const
{
    if (m_state != RunState::Idle)
        throw Error(QStringLiteral("Ürün gönderimi sürerken bu işlem yapılamaz; gönderimin bitmesini "
                                   "bekleyin ya da durdurun"));
}

void ProductPush::dataTransfer()
{
    // A further call while the run still finishes its card is another stop request, never a second
    // run over the same list.
    if (m_state != RunState::Idle) {
        stopRun();
        return;
    }
    run();
}

void ProductPush::stopRun()
{
    if (m_state == RunState::Running)
        setState(RunState::Stopping);
}

void ProductPush::run()
{
    Query& source = m_data.stockCards;
    setState(RunState::Running);
    // The one way back to idle, whether the run ends, is stopped or fails: the next call then starts a
    // run instead of silently stopping.
    struct BackToIdle
    {
        ProductPush& push;
        ~BackToIdle() { push.setState(RunState::Idle); }
    } backToIdle{*this};

    m_host.setProgressMax(source.rowCount());
    m_host.addLog(QStringLiteral("Ürünler Gönderiliyor."));
    if (m_host.pushSettings().batched)
        m_batches.run([this](int row) { return resume(row); });
    else
        sendCards();
    m_host.addLog(QStringLiteral("Ürün Gönderimi Bitti."));
    m_host.notify(QString::number(source.rowCount()) + QStringLiteral(" Ürün Güncellendi!"));
}

void ProductPush::sendCards()
{
    Query& source = m_data.stockCards;
    for (int row = source.recNo(); !source.eof(); row = source.recNo()) {
        resume(row);
        sendCurrentRow();
        source.next();
    }
}

int ProductPush::resume(int row)
{
    pump();
    Query& source = m_data.stockCards;
    // A stop request makes the last card the next one, which is still sent.
    if (m_state == RunState::Stopping)
        row = std::max(row, source.rowCount());
    source.moveTo(row);
    return source.recNo();
}

void ProductPush::pump()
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

void ProductPush::sendCurrentRow()
{
    const Query& source = m_data.stockCards;
    const QString priceList = m_host.pushSettings().priceList;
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
                m_data.erp, [&] { dequeue(card.kod()); },
                [&] { return changedSinceSent({card}, priceList); });
        } catch (const ErpLockConflict& conflict) {
            if (!m_conflicts.leaveForNextTick(conflict, {card.kod()}))
                throw;
            break;
        }
        m_conflicts.reset();
        if (newer.empty())
            break;
        card = newer.front();
        writeCard(card);
    }
}

void ProductPush::writeCard(const CardValues& card)
{
    Query& web = m_data.webStatement;
    web.setText(lookupText);
    web.bindText(QStringLiteral("pKod"), card.kod());
    web.open();
    const int found = web.rowCount();

    web.setText(found < 1 ? insertCardText() : updateCardText());
    bindCard(web, card, stampclock::now());
    web.execute();
    m_host.cardsWritten({card.kod()});
}

void ProductPush::dequeue(const QString& kod)
{
    Query& queue = m_data.dequeue;
    queue.setText(dequeueText);
    queue.bindText(QStringLiteral("pID"), kod);
    queue.execute();
}

std::vector<CardValues> ProductPush::changedSinceSent(const std::vector<CardValues>& sent,
                                                      const QString& priceList)
{
    std::vector<CardValues> changed;
    if (sent.empty())
        return changed;
    QStringList markers;
    for (std::size_t i = 0; i < sent.size(); ++i)
        markers << QStringLiteral(":pKod%1").arg(i + 1);
    Query& reread = m_data.cardReread;
    reread.setText(rereadText.arg(markers.join(u',')));
    for (std::size_t i = 0; i < sent.size(); ++i)
        reread.bindText(QStringLiteral("pKod%1").arg(i + 1), sent[i].kod());
    reread.open();

    // The server may match codes regardless of letter case and trailing blanks: only the exact code
    // counts. A card read back unchanged in any of its rows needs nothing more, so a code that stands
    // on several rows cannot send the push round in circles; a card gone from the view has nothing to
    // send.
    std::vector<std::vector<CardValues>> current(sent.size());
    if (reread.rowCount() > 0) {
        const CardSource columns(reread, priceSource(priceList));
        for (int row = 0; row < reread.rowCount(); ++row) {
            CardValues now = CardValues::read(reread.result(), row, columns);
            for (std::size_t i = 0; i < sent.size(); ++i) {
                if (sent[i].kod() == now.kod())
                    current[i].push_back(now);
            }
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

} // namespace pavora
