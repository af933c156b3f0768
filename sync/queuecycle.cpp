#include "queuecycle.h"

namespace pavora {

namespace {

// Statement texts are sent exactly as written, trailing blanks included.
const QString dropCodelessText = QStringLiteral("DELETE FROM SENK where  ALAN_ID IS NULL; ");
const QString queuedCodesText = QStringLiteral("SELECT ALAN_ID FROM SENK GROUP BY ALAN_ID");
const QString queuedCardsText =
    QStringLiteral("SELECT * FROM VStokKart  WHERE Kod IN (SELECT ALAN_ID FROM SENK) ");
const QString webProductsText = QStringLiteral("SELECT * FROM StokKarti");

} // namespace

bool QueueCycle::switchAutoSync(bool on, bool erpOpen)
{
    m_host.setAutoSync(on);
    return on && erpOpen;
}

void QueueCycle::run()
{
    // A tick that falls due inside a run's pump would reopen the stock-card list and the web
    // connection under the running push.
    if (m_push.state() != RunState::Idle)
        return;

    Query& queue = m_data.queueScan;
    queue.setText(dropCodelessText);
    queue.execute();
    queue.setText(queuedCodesText);
    queue.open();
    const int queued = queue.rowCount();
    m_host.setQueueCount(QString::number(queued));
    if (queued < 1)
        return;
    m_host.addLog(QString::number(queued) + QStringLiteral(" Ürün."));

    m_data.stockCards.setText(queuedCardsText);
    m_data.stockCards.open();

    m_data.web.close();
    m_data.web.setLogin(m_host.webLogin());
    m_data.web.open();
    m_host.setStatus(QStringLiteral("B2B Bağlandı"));
    m_host.addLog(QStringLiteral("B2B Server başladı"));
    m_host.notify(QStringLiteral("B2B Server Bağlandı"));

    // The batched push never reads this result, and on a large web table it is most of the tick.
    if (!m_host.pushSettings().batched) {
        m_data.webStatement.setText(webProductsText);
        m_data.webStatement.open();
    }

    m_push.dataTransfer();

    m_data.web.close();
    m_host.setStatus(QStringLiteral("B2B Güncelleme OK!"));
    m_host.addLog(QStringLiteral("B2B Server Ok."));
}

} // namespace pavora
