// Faults during the change-queue cycle: whatever breaks, no card is dequeued without its web write,
// every failure surfaces as one error of the tick, and the cycle heals by itself once the fault ends.
#include "syncfixture.h"

#include <QTest>

#include <optional>

using namespace pavora;
using namespace pavora::test;

namespace {

// Nothing lost: every card no longer queued is on the web with its values, exactly once.
void verifyDequeuedAreSent(const QList<Card>& cards)
{
    const QStringList queued = queuedCodes();
    for (const Card& card : cards) {
        if (!queued.contains(card.kod))
            QCOMPARE(webRows(card.kod), QList<QStringList>{card.webValues()});
    }
}

} // namespace

class TestSyncFaults : public QObject
{
    Q_OBJECT
    std::unique_ptr<SyncEnv> env;

private Q_SLOTS:
    void init() { env = std::make_unique<SyncEnv>(); }
    void cleanup()
    {
        env.reset();
        unlockAccount(QStringLiteral("web"));
    }

    void webStopsInTheMiddleOfARun();
    void erpConnectionLostDuringACycle();
    void webOutageOverSeveralTicks();
    void rewriteFailsAfterAChange_data();
    void rewriteFailsAfterAChange();
};

void TestSyncFaults::webStopsInTheMiddleOfARun()
{
    const QList<Card> cards = numberedCards(240);
    addCards(cards);
    enqueue(codes(cards));
    // The web server becomes unreachable while the 101st card is due.
    env->host.onPump = [&](int pump) {
        if (pump == 101) {
            lockAccount(QStringLiteral("web"));
            killConnections(QStringLiteral("web"));
        }
    };

    const QString error = errorOf([&] { env->sync.runQueueCycle(); });
    QVERIFY(!error.isEmpty());
    QCOMPARE(env->host.errors, QStringList{}); // one error, of the tick itself
    QVERIFY(!env->sync.runInProgress());
    QCOMPARE(env->host.caption, QStringLiteral("Başlat"));
    QVERIFY(!env->host.busy);

    QCOMPARE(queuedCodes().size(), 140);
    verifyDequeuedAreSent(cards);
    QCOMPARE(webCodes().size(), 100);

    // While the server stays away, a tick fails at the connect and changes nothing.
    env->host.onPump = nullptr;
    QVERIFY(!errorOf([&] { env->sync.runQueueCycle(); }).isEmpty());
    QCOMPARE(queuedCodes().size(), 140);

    // Back again: the next tick sends the rest and the queue empties.
    unlockAccount(QStringLiteral("web"));
    env->host.log.clear();
    env->sync.runQueueCycle();
    QCOMPARE(env->host.log.last(), QStringLiteral("B2B Server Ok."));
    QCOMPARE(env->host.balloon, QStringLiteral("140 Ürün Güncellendi!"));
    QCOMPARE(queuedCodes(), QStringList{});
    QCOMPARE(webCodes(), codes(cards));
    verifyDequeuedAreSent(cards);
}

void TestSyncFaults::erpConnectionLostDuringACycle()
{
    const QList<Card> cards = numberedCards(10);
    addCards(cards);
    enqueue(codes(cards));
    // The ERP server drops the agent's connection while the fourth card is due: its web write goes
    // through, its dequeue fails.
    env->host.onPump = [&](int pump) {
        if (pump == 4)
            killConnections(QStringLiteral("erp"));
    };

    QVERIFY(!errorOf([&] { env->sync.runQueueCycle(); }).isEmpty());
    QVERIFY(!env->sync.runInProgress());
    QCOMPARE(queuedCodes(), codes(cards).mid(3));
    verifyDequeuedAreSent(cards);

    // The next tick opens the ERP connection again and sends the rest; the fourth card, already on the
    // web, is updated rather than duplicated.
    env->host.onPump = nullptr;
    env->sync.runQueueCycle();
    QCOMPARE(env->host.label, QStringLiteral("7"));
    QCOMPARE(queuedCodes(), QStringList{});
    QCOMPARE(webCodes(), codes(cards));
    verifyDequeuedAreSent(cards);
}

void TestSyncFaults::webOutageOverSeveralTicks()
{
    const QList<Card> cards = numberedCards(5);
    addCards(cards);
    enqueue(codes(cards));
    {
        AccountOutage outage(QStringLiteral("web"));
        for (int tick = 1; tick <= 3; ++tick) {
            env->host.log.clear();
            const QString error = errorOf([&] { env->sync.runQueueCycle(); });
            QVERIFY2(error.contains(QStringLiteral("locked")), qPrintable(error));
            // Each tick ends at the connect: the steps after it leave no trace.
            QCOMPARE(env->host.log, QStringList{"5 Ürün."});
            QCOMPARE(env->host.status, QString());
            QVERIFY(!env->data.web.isOpen());
            QVERIFY(!env->sync.runInProgress());
            QCOMPARE(env->host.caption, QStringLiteral("Başlat"));
            QCOMPARE(queuedCodes(), codes(cards));
        }
    }
    // The first tick after the outage sends everything.
    env->sync.runQueueCycle();
    QCOMPARE(env->host.status, QStringLiteral("B2B Güncelleme OK!"));
    QCOMPARE(queuedCodes(), QStringList{});
    QCOMPARE(webCodes(), codes(cards));
    verifyDequeuedAreSent(cards);
}

void TestSyncFaults::rewriteFailsAfterAChange_data()
{
    QTest::addColumn<bool>("batched");
    QTest::addColumn<bool>("startedByCycle");
    for (const bool batched : {false, true}) {
        for (const bool cycle : {true, false})
            QTest::addRow("%s, %s", batched ? "batched" : "card by card", cycle ? "cycle" : "send-all")
                << batched << cycle;
    }
}

// The ERP changes a card between its web write and its dequeue, and the web goes away before the newer
// values are written: the card stays queued, and the first tick after the outage sends them.
void TestSyncFaults::rewriteFailsAfterAChange()
{
    QFETCH(bool, batched);
    QFETCH(bool, startedByCycle);
    env->host.batched = batched;
    QList<Card> cards = numberedCards(4);
    addCards(cards);
    enqueue(codes(cards));
    Card& card = cards[1];
    card.aciklama = QStringLiteral("Yeni açıklama");
    card.fiyat2 = 99.5;
    std::optional<AccountOutage> outage;
    // Progress follows a card's (or a batch's) web write and precedes its dequeue.
    env->host.onProgress = [&](int position) {
        if (outage || position < 2)
            return;
        exec(erpDatabase(), QStringLiteral("UPDATE StokKart SET Aciklama=%1, Fiyat2=%2 WHERE Kod=%3")
                                .arg(quote(card.aciklama), QString::number(card.fiyat2), quote(card.kod)));
        enqueue({card.kod});
        outage.emplace(QStringLiteral("web"));
    };

    const QString error = errorOf([&] {
        if (startedByCycle) {
            env->sync.runQueueCycle();
        } else {
            env->openMarkedCards();
            env->sync.sendAll();
        }
    });
    QVERIFY(!error.isEmpty());
    QVERIFY(outage);
    // The changed card's row and the change's row are both back. Batched, so is the whole batch; card
    // by card, the cards after it were not reached.
    QStringList queued = (batched ? codes(cards) : codes(cards).mid(1)) << card.kod;
    queued.sort();
    QCOMPARE(queuedCodes(), queued);
    QVERIFY(env->data.erp.isOpen());

    outage.reset();
    env->host.onProgress = nullptr;
    env->sync.runQueueCycle();
    QCOMPARE(env->host.errors, QStringList{});
    QCOMPARE(queuedCodes(), QStringList{});
    for (const Card& c : cards)
        QCOMPARE(webRows(c.kod), QList<QStringList>{c.webValues()});
}

QTEST_GUILESS_MAIN(TestSyncFaults)
#include "test_sync_faults.moc"
