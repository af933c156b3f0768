// The agent gives way to the ERP's users: an ERP user who holds a stock card's row while the agent sends
// it neither waits on the agent nor finds a session of it left holding the change queue, and the card
// goes out once the user has saved.
#include "syncfixture.h"

#include <QElapsedTimer>
#include <QTest>

using namespace pavora;
using namespace pavora::test;

class TestErpUsers : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void userEditsACardWhileItIsSent_data();
    void userEditsACardWhileItIsSent();
};

void TestErpUsers::userEditsACardWhileItIsSent_data()
{
    QTest::addColumn<bool>("batched");
    QTest::addColumn<QStringList>("leftQueued"); // by the tick during the edit
    // Card by card, only the held card waits; a batch is dequeued as a whole or not at all.
    QTest::newRow("card by card") << false << QStringList{"K0002"};
    QTest::newRow("batched") << true << QStringList{"K0001", "K0002", "K0003"};
}

void TestErpUsers::userEditsACardWhileItIsSent()
{
    QFETCH(bool, batched);
    QFETCH(QStringList, leftQueued);
    SyncEnv env;
    env.host.batched = batched;
    env.data.erp.setTimeouts({.lock = 1});
    const QList<Card> cards = numberedCards(3);
    addCards(cards);
    enqueue(codes(cards));

    // An ERP user edits K0002: its row stays locked until the save commits. The user's own lock wait is
    // short, so that a wait on the agent shows as an error here rather than as a long pause.
    ErpConnection user;
    user.setConnectionString(erpOdbcConnectionString(testErpLogin()));
    user.setTimeouts({.lock = 1});
    Query edit(user, QStringLiteral("edit"));
    edit.setText(QStringLiteral("SELECT CONNECTION_ID() AS id"));
    edit.open();
    const QString userSession = edit.asText(QStringLiteral("id"));
    user.beginTransaction();
    edit.setText(QStringLiteral("UPDATE StokKart SET Fiyat2=99.5 WHERE Kod='K0002'"));
    edit.execute();

    // The tick gives the held card up for now, with one line in the log and no error.
    QCOMPARE(errorOf([&] { env.sync.runQueueCycle(); }), QString());
    QCOMPARE(queuedCodes(), leftQueued);
    const QStringList locked = env.host.log.filter(QStringLiteral("kilitli"));
    QCOMPARE(locked.size(), 1);
    QVERIFY2(locked.front().contains(batched ? QStringLiteral("3 ürün") : QStringLiteral("K0002")),
             qPrintable(locked.front()));

    // The user's save queues the card (the ERP's trigger) without waiting on the agent, and no
    // transaction of the agent is left holding anything.
    QElapsedTimer clock;
    clock.start();
    edit.setText(QStringLiteral("INSERT INTO SENK (ALAN_ID) VALUES ('K0002')"));
    edit.execute();
    QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(scalar(QString(), QStringLiteral("SELECT COUNT(*) FROM information_schema.INNODB_TRX WHERE "
                                              "trx_mysql_thread_id <> %1")
                                   .arg(userSession)),
             QStringLiteral("0"));
    QVERIFY(env.data.erp.isOpen());
    user.commit();

    // The next tick sends the saved values and empties the queue.
    QCOMPARE(errorOf([&] { env.sync.runQueueCycle(); }), QString());
    QCOMPARE(queuedCodes(), QStringList{});
    Card saved = cards[1];
    saved.fiyat2 = 99.5;
    for (const Card& card : {cards[0], saved, cards[2]})
        QCOMPARE(webRows(card.kod), QList<QStringList>{card.webValues()});
}

QTEST_GUILESS_MAIN(TestErpUsers)
#include "test_erp_users.moc"
