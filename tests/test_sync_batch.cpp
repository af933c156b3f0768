// The batched push (Settings.TopluGonderim): the web table and the queue end as card by card, batch
// by batch.
#include "syncfixture.h"

#include <QTest>

#include <optional>

using namespace pavora;
using namespace pavora::test;

namespace {

// A fixture: ERP stock cards, web rows and queue rows, each as admin statements.
struct Fixture
{
    QStringList erp; // statements on the ERP database
    QStringList web; // statements on the web database
};

// The whole web table without its ids and time stamps, and the queue: what both modes must leave.
struct EndState
{
    QList<QStringList> web;
    QStringList queue;
};

EndState endState()
{
    return {rows(webDatabase(), QStringLiteral("SELECT %1,FirmaId,Resim FROM StokKarti ORDER BY %1")
                                    .arg(QLatin1String(webColumns))),
            queuedCodes()};
}

QString stockCardInsert(const QString& values)
{
    return QStringLiteral("INSERT INTO StokKart (Kod,Aciklama,Birim,Kdv,OzelKod,KdvKod,Fiyat1,Fiyat2,Fiyat3,"
                          "Miktar,OzelKod2,OzelKod3,OzelKod4,OzelKod5,Islemli) VALUES ") +
           values;
}

const QString kSending = QStringLiteral("Ürünler Gönderiliyor.");
const QString kSent = QStringLiteral("Ürün Gönderimi Bitti.");

} // namespace

Q_DECLARE_METATYPE(Fixture)

class TestSyncBatch : public QObject
{
    Q_OBJECT
    std::unique_ptr<SyncEnv> env;

    void load(const Fixture& f)
    {
        env = std::make_unique<SyncEnv>();
        for (const QString& s : f.erp)
            exec(erpDatabase(), s);
        for (const QString& s : f.web)
            exec(webDatabase(), s);
    }

    // The cycle over the queued cards, as the switch runs it, in one mode; batched, in batches of at
    // most `batchCards` (0: the agent's own size), over `login` when given.
    EndState runCycle(const Fixture& f, bool batched, int batchCards = 0,
                      const std::optional<WebLogin>& login = {}, std::function<void()> afterBatch = {})
    {
        load(f);
        if (afterBatch)
            env->host.onProgress = [afterBatch](int) { afterBatch(); };
        env->host.batched = batched;
        env->host.batchCards = batchCards;
        if (login)
            env->host.login = *login;
        env->sync.runQueueCycle();
        if (!env->host.errors.isEmpty())
            qWarning() << env->host.errors;
        return endState();
    }

private Q_SLOTS:
    void cleanup() { env.reset(); }

    void sameEndStateAsCardByCard_data();
    void sameEndStateAsCardByCard();
    void failingBatch();
    void stopBetweenBatches();
    void priceListChangedBetweenBatches();
    void erpFailsWhileTheNextBatchIsWritten();
    void cardChangedDuringItsBatchIsSentAgain();
    void cycleSkipsTheWebTableRead();
    void singleStatementsAfterABatchCarryNoSecond();
};

void TestSyncBatch::sameEndStateAsCardByCard_data()
{
    QTest::addColumn<Fixture>("fixture");
    QTest::addColumn<int>("batchCards");  // 0: the agent's own size
    QTest::addColumn<bool>("compressed"); // over TCP with TLS and the compressed protocol

    const QString queueAll = QStringLiteral("INSERT INTO SENK (ALAN_ID) SELECT Kod FROM StokKart");
    QStringList numbered;
    for (int i = 1; i <= 1100; ++i)
        numbered << QStringLiteral("('N%1','Ürün %1','AD',18,'G',1,%1.25,%1.5,%1.75,%1,'a','b','c','d',%2)")
                        .arg(i)
                        .arg(i % 3 ? 1 : 0);

    QTest::newRow("new and known codes, web duplicates, other letter case")
        << Fixture{{stockCardInsert("('A1','yeni','AD',18,'G1',1,1,2,3,4,'a','b','c','d',1),"
                                    "('B2','bilinen','KG',8,'G2',2,5,6,7,8,'e','f','g','h',0),"
                                    "('c3','harf','LT',1,'G3',3,9,10,11,12,'i','j','k','l',1)"),
                    queueAll, QStringLiteral("INSERT INTO SENK (ALAN_ID) VALUES ('B2'),('YOK')")},
                   {QStringLiteral("INSERT INTO StokKarti (Kod,Aciklama,FirmaId,Resim,B2B) VALUES "
                                   "('B2','eski','7','r.png',1),('B2','eski 2','8',NULL,1),"
                                   "('C3','büyük harf','1',NULL,0),('Z9','başka','1',NULL,1)")}}
        << 0 << false;
    QTest::newRow("a code twice in the run, different values")
        << Fixture{{stockCardInsert("('D1','ilk','AD',18,'G',1,1,2,3,4,'a','b','c','d',1),"
                                    "('E1','arada','AD',18,'G',1,1,2,3,4,'a','b','c','d',1),"
                                    "('D1','ikinci','KG',8,'H',2,5,6,7,8,'e','f','g','h',0)"),
                    queueAll},
                   {}}
        << 0 << false;
    QTest::newRow("NULLs, quotes, backslashes, Turkish letters")
        << Fixture{{QStringLiteral("INSERT INTO StokKart (Kod) VALUES ('BOŞ')"),
                    stockCardInsert(
                        "('O''Reilly','tırnak '' \" ve \\\\ ters \\\\\\\\ bölü','AD',18,'G',1,1,2,3,4,"
                        "'ğüşıöç','ĞÜŞİÖÇ','\\\\n','%_',1),"
                        "('Kod\\\\1','ışık','m²',0,'',0,0,0,0,-1.5e10,'','','','',0)"),
                    queueAll},
                   {QStringLiteral("INSERT INTO StokKarti (Kod,Aciklama) VALUES ('BOŞ','dolu')")}}
        << 0 << false;
    const Fixture many{
        {stockCardInsert(numbered.join(u',')),
         stockCardInsert("('N7','yedi yine','KG',8,'G',2,1,2,3,4,'e','f','g','h',0)"), queueAll},
        {QStringLiteral("INSERT INTO StokKarti (Kod,Aciklama) VALUES ('N600','eski'),('N600','eski')"),
         // Shops' tables often have no index on the code.
         QStringLiteral("ALTER TABLE StokKarti DROP INDEX IX_StokKarti_Kod")}};
    QTest::newRow("three batches, a code in the first and the third") << many << 500 << false;
    // One batch of 1,101 cards, its ERP side in statements of at most 500 codes.
    QTest::newRow("one batch of the agent's size, a code twice") << many << 0 << false;
    QTest::newRow("compressed, with TLS, the agent's size") << many << 0 << true;
}

void TestSyncBatch::sameEndStateAsCardByCard()
{
    QFETCH(Fixture, fixture);
    QFETCH(int, batchCards);
    QFETCH(bool, compressed);
    const EndState cardByCard = runCycle(fixture, false);
    QCOMPARE(env->host.errors, QStringList{});
    const QStringList logCardByCard = env->host.log;
    const QString balloonCardByCard = env->host.balloon;

    std::optional<WebLogin> login;
    if (compressed) {
        login = env->host.login;
        login->SrvName = QStringLiteral("127.0.0.1"); // TCP: the server's TLS port
        login->SrvTLS = QStringLiteral("1");
        login->SrvSikistirma = QStringLiteral("1");
    }
    // The push's own session, seen after its first batch: compressed and encrypted.
    QStringList session;
    const qint64 logStart = generalLogSize();
    const EndState batched = runCycle(fixture, true, batchCards, login, [&] {
        if (!session.isEmpty())
            return;
        for (const char* name : {"Compression", "Ssl_cipher"}) {
            env->data.webStatement.setText(
                QStringLiteral("SHOW SESSION STATUS LIKE '%1'").arg(QLatin1String(name)));
            env->data.webStatement.open();
            session << env->data.webStatement.result().text(0, 1);
            env->data.webStatement.close();
        }
    });
    QCOMPARE(env->host.errors, QStringList{});
    QCOMPARE(session.value(0), compressed ? QStringLiteral("ON") : QStringLiteral("OFF"));
    QCOMPARE(session.value(1).isEmpty(), !compressed);
    // No ERP statement names more than 500 codes, whatever the batch's size.
    int erpCodeLists = 0;
    for (const QString& statement : executedStatements(QStringLiteral("erp"), logStart)) {
        const qsizetype in = statement.indexOf(QStringLiteral(" IN ("));
        if (in < 0)
            continue;
        ++erpCodeLists;
        const QString list = statement.mid(in + 5, statement.lastIndexOf(u')') - in - 5);
        QVERIFY2(list.count(u',') < 500, qPrintable(statement.left(200)));
    }
    QVERIFY(erpCodeLists > 0);
    QCOMPARE(batched.web, cardByCard.web);
    QCOMPARE(batched.queue, cardByCard.queue);
    QCOMPARE(env->host.log, logCardByCard);
    QCOMPARE(env->host.balloon, balloonCardByCard);
    QCOMPARE(env->host.caption, QStringLiteral("Başlat"));
}

void TestSyncBatch::failingBatch()
{
    load({});
    env->host.batched = true;
    env->host.batchCards = 500;
    QList<Card> cards = numberedCards(1200);
    // Card 700 is in the second batch; its text is longer than the web's column.
    cards[699].aciklama = QString(150, u'x');
    addCards(cards);
    enqueue(codes(cards));
    exec(webDatabase(), QStringLiteral("ALTER TABLE StokKarti MODIFY Aciklama VARCHAR(100)"));
    env->openMarkedCards();

    const QString error = errorOf([&] { env->sync.dataTransfer(); });

    QVERIFY2(error.contains(QStringLiteral("Data too long for column 'Aciklama'")), qPrintable(error));
    const QStringList all = codes(cards);
    QCOMPARE(webCodes(), all.mid(0, 500));
    QCOMPARE(webRows(QStringLiteral("K0500")).value(0), cards[499].webValues());
    QCOMPARE(queuedCodes(), all.mid(500));
    QCOMPARE(env->host.progressPositions, QList<int>{500});
    QCOMPARE(env->data.stockCards.recNo(), 501); // where the next run starts
    QCOMPARE(env->host.log, QStringList{kSending});
    QVERIFY(!env->sync.runInProgress());

    // Once the web takes the value, the next run sends the rest from there.
    exec(webDatabase(), QStringLiteral("ALTER TABLE StokKarti MODIFY Aciklama VARCHAR(200)"));
    env->sync.dataTransfer();
    QCOMPARE(webCodes(), all);
    QCOMPARE(webRows(QStringLiteral("K0700")).value(0), cards[699].webValues());
    QCOMPARE(queuedCodes(), QStringList{});
}

void TestSyncBatch::stopBetweenBatches()
{
    load({});
    env->host.batched = true;
    env->host.batchCards = 500;
    const QList<Card> cards = numberedCards(1200);
    addCards(cards);
    enqueue(codes(cards));
    env->openMarkedCards();
    // The clock lets every batch pump; "Tümü Ürünleri Gönder" comes while the second batch is due.
    env->host.onPump = [&](int pump) {
        if (pump == 2)
            env->host.handle([&] { env->sync.sendAll(); });
    };

    env->sync.dataTransfer();

    QCOMPARE(env->host.errors, QStringList{});
    const QStringList all = codes(cards);
    // As card by card, the row due at the stop is the last one.
    QCOMPARE(webCodes(), all.mid(0, 500) + QStringList{all.last()});
    QCOMPARE(queuedCodes(), all.mid(500, 699));
    QCOMPARE(env->host.progressPositions, (QList<int>{500, 1200}));
    QCOMPARE(env->host.pumps, 2);
    QCOMPARE(env->host.log, (QStringList{kSending, kSent}));
    QCOMPARE(env->host.balloon, QStringLiteral("1200 Ürün Güncellendi!"));
    QCOMPARE(env->host.caption, QStringLiteral("Başlat"));
    QVERIFY(!env->sync.runInProgress());
}

// The second batch is read from the list while the web writes the first; a price list chosen in the
// events let in between the two makes it read again.
void TestSyncBatch::priceListChangedBetweenBatches()
{
    load({});
    env->host.batched = true;
    env->host.batchCards = 500;
    const QList<Card> cards = numberedCards(1000);
    addCards(cards);
    enqueue(codes(cards));
    env->openMarkedCards();
    env->host.onPump = [&](int pump) {
        if (pump == 2)
            env->host.priceListText = QStringLiteral("Fiyat3");
    };

    env->sync.dataTransfer();

    QCOMPARE(env->host.errors, QStringList{});
    QCOMPARE(env->host.pumps, 2);
    QCOMPARE(webRows(QStringLiteral("K0500")).value(0), cards[499].webValues(QStringLiteral("Fiyat2")));
    QCOMPARE(webRows(QStringLiteral("K0501")).value(0), cards[500].webValues(QStringLiteral("Fiyat3")));
    QCOMPARE(webRows(QStringLiteral("K1000")).value(0), cards[999].webValues(QStringLiteral("Fiyat3")));
    QCOMPARE(queuedCodes(), QStringList{});
}

// A batch's dequeue runs while the web writes the next batch. When the dequeue fails, the next batch's
// answer is still read (the web connection stays usable) and the ERP's error is the one shown; both
// batches stay queued, so nothing written is lost from the queue.
void TestSyncBatch::erpFailsWhileTheNextBatchIsWritten()
{
    load({});
    env->host.batched = true;
    env->host.batchCards = 500;
    const QList<Card> cards = numberedCards(1000);
    addCards(cards);
    enqueue(codes(cards));
    env->openMarkedCards();
    env->host.onPump = [&](int pump) {
        if (pump == 2)
            exec(erpDatabase(),
                 QStringLiteral("CREATE TRIGGER SenkKilitli BEFORE DELETE ON SENK FOR EACH ROW "
                                "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT='Kuyruk kilitli'"));
    };

    const QString error = errorOf([&] { env->sync.dataTransfer(); });

    QVERIFY2(error.contains(QStringLiteral("Kuyruk kilitli")), qPrintable(error));
    const QStringList all = codes(cards);
    QCOMPARE(webCodes(), all);
    QCOMPARE(queuedCodes(), all);
    QCOMPARE(env->host.progressPositions, (QList<int>{500, 1000}));
    QVERIFY(!env->sync.runInProgress());
    env->data.webStatement.setText(QStringLiteral("SELECT COUNT(*) AS n FROM StokKarti"));
    env->data.webStatement.open();
    QCOMPARE(env->data.webStatement.asInteger(QStringLiteral("n")), 1000);

    exec(erpDatabase(), QStringLiteral("DROP TRIGGER SenkKilitli"));
    env->host.onPump = {};
    env->sync.runQueueCycle();
    QCOMPARE(env->host.errors, QStringList{});
    QCOMPARE(queuedCodes(), QStringList{});
    QCOMPARE(webCodes(), all);
}

void TestSyncBatch::cardChangedDuringItsBatchIsSentAgain()
{
    load({});
    env->host.batched = true;
    QList<Card> cards = numberedCards(3);
    addCards(cards);
    enqueue(codes(cards));
    env->openMarkedCards();
    // After the cards were read, before their batch is written: the ERP changes one and queues it.
    env->host.onPump = [&](int) {
        exec(erpDatabase(), QStringLiteral("UPDATE StokKart SET Fiyat2=99.5 WHERE Kod='K0002'"));
        enqueue({QStringLiteral("K0002")});
    };

    env->sync.dataTransfer();

    cards[1].fiyat2 = 99.5;
    for (const Card& c : cards)
        QCOMPARE(webRows(c.kod), QList<QStringList>{c.webValues()});
    QCOMPARE(queuedCodes(), QStringList{});
}

void TestSyncBatch::cycleSkipsTheWebTableRead()
{
    load({});
    env->host.batched = true;
    const QList<Card> cards = numberedCards(3);
    addCards(cards);
    enqueue(codes(cards));
    const qint64 offset = generalLogSize();

    env->sync.runQueueCycle();

    QCOMPARE(env->host.errors, QStringList{});
    QCOMPARE(queuedCodes(), QStringList{});
    const QStringList web = executedStatements(QStringLiteral("web"), offset);
    QVERIFY2(!web.contains(QStringLiteral("SELECT * FROM StokKarti")), qPrintable(web.join(u'\n')));
    QCOMPARE(env->host.logTopDown(),
             (QStringList{QStringLiteral("B2B Server Ok."), kSent, kSending,
                          QStringLiteral("B2B Server başladı"), QStringLiteral("3 Ürün.")}));
    QCOMPARE(env->host.balloon, QStringLiteral("3 Ürün Güncellendi!"));
}

void TestSyncBatch::singleStatementsAfterABatchCarryNoSecond()
{
    load({});
    env->host.batched = true;
    env->host.batchCards = 500;
    const QList<Card> cards = numberedCards(501);
    addCards(cards);
    env->openMarkedCards();
    // A command run between the two batches, in the pump, and one after the run.
    QString inPump;
    env->host.onPump = [&](int pump) {
        if (pump == 2)
            inPump = errorOf([&] {
                env->data.webStatement.setText(QStringLiteral("SELECT 1; DELETE FROM StokKarti"));
                env->data.webStatement.open();
            });
    };
    env->sync.dataTransfer();
    QCOMPARE(webCodes(), codes(cards));

    const QString after = errorOf([&] {
        env->data.webStatement.setText(QStringLiteral("SELECT 1; DELETE FROM StokKarti"));
        env->data.webStatement.open();
    });
    QVERIFY2(inPump.contains(QStringLiteral("SQL syntax")), qPrintable(inPump));
    QVERIFY2(after.contains(QStringLiteral("SQL syntax")), qPrintable(after));
    QCOMPARE(webCodes(), codes(cards));
}

QTEST_GUILESS_MAIN(TestSyncBatch)
#include "test_sync_batch.moc"
