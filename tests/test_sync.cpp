// The product push, the change-queue cycle and the bulk web commands on the real servers, with a
// recording stand-in for the main window.
#include "stampclock.h"
#include "syncfixture.h"

#include <QRegularExpression>
#include <QTest>

using namespace pavora;
using namespace pavora::test;

// Registers Card with the meta-type system so that QTest data columns of Card and QList<Card> can
// carry it through QFETCH.
Q_DECLARE_METATYPE(pavora::test::Card)

namespace {

// The two log lines a push writes at its start and at its end; the tests compare host.log and
// host.trace against them exactly.
const QString kSending = QStringLiteral("Ürünler Gönderiliyor.");
const QString kSent = QStringLiteral("Ürün Gönderimi Bitti.");

// The balloon counts the rows of the stock-card result, not the rows actually sent. runFeedback
// started on row 2 of 3 sends two cards but expects updatedBalloon(3). stopRequest sends three of
// six and expects updatedBalloon(6).
QString updatedBalloon(int rows)
{
    return QString::number(rows) + QStringLiteral(" Ürün Güncellendi!");
}

// The time stamp a write carried, replaced by a mark so the rest of the text can be compared.
QString withoutTimeStamp(QString statement, QString* stamp = nullptr)
{
    // Static, so the pattern is compiled once. The whole match, quotes included, is replaced, so
    // '2026-03-09 14:32:05.017' becomes <TAR> with no quotes around it. The expected statements in
    // insertOrUpdate_data are written that way. Only the first stamp in the statement is replaced.
    static const QRegularExpression re(
        QStringLiteral("'(\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3})'"));
    const QRegularExpressionMatch m = re.match(statement);
    if (m.hasMatch()) {
        // The captured stamp is group 1, so the caller gets it without the surrounding quotes.
        if (stamp)
            *stamp = m.captured(1);
        statement.replace(m.capturedStart(), m.capturedLength(), QStringLiteral("<TAR>"));
    }
    return statement;
}

// Drops the "pump" entries from a trace and keeps every other entry in order. How many pumps a run
// makes depends on the clock, and pumpSchedule checks that on its own.
QStringList withoutPumps(const QStringList& trace)
{
    QStringList out;
    for (const QString& t : trace) {
        if (t != QLatin1String("pump"))
            out << t;
    }
    return out;
}

// A run as a change-queue cycle starts it, or as "Tümü Ürünleri Gönder" starts it after a connect.
void startRun(SyncEnv& env, bool byCycle)
{
    // A cycle finds and opens the queued cards itself. The menu path first opens the marked cards,
    // as a connect does, and then calls sendAll on that open query.
    if (byCycle) {
        env.sync.runQueueCycle();
    } else {
        env.openMarkedCards();
        env.sync.sendAll();
    }
}

} // namespace

// A QtTest suite: each slot is a test function, and each *_data slot supplies its rows by name.
// init and cleanup give every row its own SyncEnv, which holds the sync object, the host that
// records what the run shows, the queries and the clock.
class TestSync : public QObject
{
    Q_OBJECT
    std::unique_ptr<SyncEnv> env;

private Q_SLOTS:
    // QTest calls init before each data row, so each row starts with a new SyncEnv and no recorded
    // trace from an earlier row.
    void init() { env = std::make_unique<SyncEnv>(); }
    // Destroys the environment after each row, before the next init builds a new one.
    void cleanup() { env.reset(); }

    // The product push.
    void insertOrUpdate_data();
    void insertOrUpdate();
    void rowValues_data();
    void rowValues();
    void emptySourceColumns();
    void runFeedback_data();
    void runFeedback();
    void pumpSchedule_data();
    void pumpSchedule();
    void stopRequest();
    void rowChangeDuringThePush_data();
    void rowChangeDuringThePush();
    void stampFromTheClock_data();
    void stampFromTheClock();
    void failedRunReturnsToIdle_data();
    void failedRunReturnsToIdle();
    void eventsNestedInThePump_data();
    void eventsNestedInThePump();
    void changeDuringThePush_data();
    void changeDuringThePush();

    // The change-queue cycle.
    void toggleSwitch_data();
    void toggleSwitch();
    void idleTick_data();
    void idleTick();
    void busyTick_data();
    void busyTick();

    // The bulk web commands.
    void sendAllAfterConnect();
    void deleteAll_data();
    void deleteAll();
    void sendGroups_data();
    void sendGroups();
    void sendGroupsAllOrNothing_data();
    void sendGroupsAllOrNothing();
    void sendGroupsFailsBeforeEmptying_data();
    void sendGroupsFailsBeforeEmptying();
};

// ---- The product push

void TestSync::insertOrUpdate_data()
{
    // The number of web rows with code K0001 before the push, and the write statement expected
    // with its stamp replaced by <TAR>.
    QTest::addColumn<int>("webRowsBefore");
    QTest::addColumn<QString>("write");
    // The bound values of card 1 in the insert's column order, with <TAR> where the time stamp
    // stood.
    const QString values =
        QStringLiteral("'K0001','Çay bardağı ığdır "
                       "1','G1','AD',1.5,0,21.5,31.75,1,18,1,'ş2-1','ş3-1','ş4-1','ş5-1',<TAR>,1");
    QTest::newRow("new code is inserted")
        << 0
        << QStringLiteral(
               "Insert Into StokKarti(Kod,Aciklama,Grup,Birim,Miktar,Miktar2,Fiyat,Fiyat2,KdvKod,"
               "KdvOran,KdvDahil,OzelKod1,OzelKod2,OzelKod3,OzelKod4,GuncellemeTarihi,B2B)VALUES (") +
               values + u')';
    // The update names every written column except Kod, which appears only in the WHERE clause.
    // The spacing and letter case are compared character for character.
    const QString update = QStringLiteral(
        "UPDATE  StokKarti SET Aciklama='Çay bardağı ığdır 1',Grup='G1',Birim='AD',Miktar=1.5,Miktar2=0,"
        "Fiyat=21.5,Fiyat2=31.75,KdvKod=1,KdvOran=18,KdvDahil=1,OzelKod1='ş2-1',OzelKod2='ş3-1',"
        "OzelKod3='ş4-1',OzelKod4='ş5-1',GuncellemeTarihi=<TAR>,B2B=1 WHERE Kod='K0001'");
    QTest::newRow("known code is updated") << 1 << update;
    // A single UPDATE filtered only by Kod reaches both duplicated rows, so the expected write is
    // the same as with one row.
    QTest::newRow("every row of a duplicated code is updated") << 2 << update;
}

void TestSync::insertOrUpdate()
{
    QFETCH(int, webRowsBefore);
    QFETCH(QString, write);
    const Card card = Card::numbered(1);
    addCards({card});
    // The code is queued twice with another code between. The check below needs one DELETE by
    // ALAN_ID to remove both rows of K0001 and leave OTHER.
    enqueue({card.kod, QStringLiteral("OTHER"), card.kod});
    // Seeds the web rows with FirmaId 7 and Resim 'r.png' so the test can show that an update
    // leaves columns the push does not write alone.
    for (int i = 0; i < webRowsBefore; ++i) {
        exec(webDatabase(), QStringLiteral("INSERT INTO StokKarti (Kod, Aciklama, FirmaId, Resim) "
                                           "VALUES ('K0001', 'eski', '7', 'r.png')"));
    }
    // K00011 starts with K0001. Its row must keep 'başka', which shows the lookup and the update
    // match the code exactly, not by prefix.
    exec(webDatabase(), QStringLiteral("INSERT INTO StokKarti (Kod, Aciklama) VALUES ('K00011', 'başka')"));
    env->openMarkedCards();

    // Marks the current end of the server's general log. executedStatements then returns only what
    // was run after this point.
    const qint64 offset = generalLogSize();
    env->sync.dataTransfer();

    QStringList web = executedStatements(QStringLiteral("web"), offset);
    // Exactly one lookup and one write per card; no other web statement is allowed.
    QCOMPARE(web.size(), 2);
    QCOMPARE(web[0], QStringLiteral("SELECT * FROM StokKarti WHERE Kod ='K0001'"));
    QCOMPARE(withoutTimeStamp(web[1]), write);
    // Only the ERP statements touching SENK are compared. The single DELETE for the card's code is
    // the dequeue.
    QCOMPARE(executedStatements(QStringLiteral("erp"), offset).filter(QStringLiteral("SENK")),
             QStringList{QStringLiteral("DELETE FROM SENK where   ALAN_ID='K0001'")});

    const QList<QStringList> rowsNow = webRows(card.kod);
    // With 0 rows before, the insert leaves 1 row; with 1 or 2 rows before, the update keeps that
    // count. Every row must hold the card's values.
    QCOMPARE(rowsNow.size(), std::max(webRowsBefore, 1));
    for (const QStringList& row : rowsNow)
        QCOMPARE(row, card.webValues());
    // Columns the push does not write: left to their defaults on insert, untouched on update.
    const QString untouched = webRowsBefore == 0 ? QStringLiteral("1|") : QStringLiteral("7|r.png");
    // "1|" means FirmaId reads 1 and Resim is NULL, which COALESCE shows as empty. "7|r.png" is
    // what the seeded rows already held.
    for (const QStringList& row :
         rows(webDatabase(),
              QStringLiteral("SELECT FirmaId, COALESCE(Resim, '') FROM StokKarti WHERE Kod='K0001'")))
        QCOMPARE(row.join(u'|'), untouched);
    QCOMPARE(scalar(webDatabase(), QStringLiteral("SELECT Aciklama FROM StokKarti WHERE Kod='K00011'")),
             QStringLiteral("başka"));
    // Every queue row of the code is gone, the other code's row stays.
    QCOMPARE(queuedCodes(), QStringList{QStringLiteral("OTHER")});
}

void TestSync::rowValues_data()
{
    // The price-list text the host offers and the Card column whose value is expected in the web
    // Fiyat2 position.
    QTest::addColumn<Card>("card");
    QTest::addColumn<QString>("priceList");
    QTest::addColumn<QString>("priceColumn");

    const Card plain = Card::numbered(12);
    // Each list name picks the card price of the same name; webValues(priceColumn) builds the
    // expected row from it.
    QTest::newRow("Fiyat2 list") << plain << "Fiyat2"
                                 << "Fiyat2";
    QTest::newRow("Fiyat1 list") << plain << "Fiyat1"
                                 << "Fiyat1";
    QTest::newRow("Fiyat3 list") << plain << "Fiyat3"
                                 << "Fiyat3";
    Card unmarked = Card::numbered(13);
    // An unmarked card with KdvDahil set: the row name gives the expected web values, B2B 0 and
    // KdvDahil 1.
    unmarked.islemli = false;
    unmarked.kdvDahil = true;
    QTest::newRow("Islemli 0 gives B2B 0, KdvDahil always 1") << unmarked << "Fiyat2"
                                                              << "Fiyat2";
    Card negative = Card::numbered(14);
    // A negative quantity and VAT code, and a description with a single quote, a double quote and
    // a backslash. Together they check that the bound values survive quoting and sign.
    negative.miktar = -3.125;
    negative.kdvKod = -2;
    negative.aciklama = QStringLiteral("O'Brien \"tırnak\" \\ ters");
    QTest::newRow("quotes and negative numbers") << negative << "Fiyat1"
                                                 << "Fiyat1";
}

void TestSync::rowValues()
{
    QFETCH(Card, card);
    QFETCH(QString, priceList);
    QFETCH(QString, priceColumn);
    addCards({card});
    // The push reads the price list from the host, so this text chooses the price column for the
    // whole run.
    env->host.priceListText = priceList;
    // Opens the query over the whole view, not only the queued codes. dataTransfer pushes whatever
    // the query holds.
    env->data.stockCards.setText(QStringLiteral("SELECT * FROM VStokKart"));
    env->data.stockCards.open();

    // Brackets the run with two readings of local time. The stored stamp must fall between them,
    // which holds only if the stamp is local time taken during the push.
    const QDateTime before = QDateTime::currentDateTime();
    env->sync.dataTransfer();
    const QDateTime after = QDateTime::currentDateTime();

    const QList<QStringList> written = webRows(card.kod);
    QCOMPARE(written.size(), 1);
    QCOMPARE(written.first(), card.webValues(priceColumn));
    // The local time when the row was bound, to the millisecond.
    const QString stamp =
        scalar(webDatabase(),
               QStringLiteral("SELECT GuncellemeTarihi FROM StokKarti WHERE Kod=%1").arg(quote(card.kod)));
    // The same yyyy-MM-dd HH:mm:ss.zzz shape that withoutTimeStamp matches. An invalid parse means
    // the stored text has some other form.
    const QDateTime stored = QDateTime::fromString(stamp, QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    QVERIFY2(stored.isValid(), qPrintable(stamp));
    QVERIFY2(stored >= before && stored <= after, qPrintable(stamp));
}

void TestSync::emptySourceColumns()
{
    // Every column of the card but its code is NULL: texts are written empty, numbers 0, the flag false.
    exec(erpDatabase(), QStringLiteral("INSERT INTO StokKart (Kod) VALUES ('N1')"));
    env->data.stockCards.setText(QStringLiteral("SELECT * FROM VStokKart"));
    env->data.stockCards.open();
    env->sync.dataTransfer();
    // The row name in rowValues_data says KdvDahil is always 1, so a single 1 among the zeros and
    // empty texts is expected even though every source column is NULL.
    QCOMPARE(webRows(QStringLiteral("N1")), (QList<QStringList>{{"N1", "", "", "", "0", "0", "0", "0", "0",
                                                                 "0", "1", "", "", "", "", "0"}}));
}

void TestSync::runFeedback_data()
{
    QTest::addColumn<int>("cards");
    // Sets how many next() calls position the query before the run. A value one past the card
    // count leaves the query past its end.
    QTest::addColumn<int>("startRow"); // rows past the last one mean: standing past the end
    QTest::addColumn<QStringList>("sent");
    QTest::addColumn<QList<int>>("positions");
    // The number of row moves the run itself makes, counted by env->cardMoves.
    QTest::addColumn<int>("moves");

    // Three cards from row 1 give positions 1, 2, 3 and two moves. The move after the last card is
    // not in the expected count.
    QTest::newRow("from the first row")
        << 3 << 1 << QStringList{"K0001", "K0002", "K0003"} << QList<int>{1, 2, 3} << 2;
    // Starting on row 2, the run sends from where the query stands and does not rewind. That
    // leaves two cards, positions 2 and 3, and one move.
    QTest::newRow("from the row the query stands on")
        << 3 << 2 << QStringList{"K0002", "K0003"} << QList<int>{2, 3} << 1;
    // Three next() calls on three cards leave the query past its end. Nothing is sent, yet the
    // progress maximum and the balloon still say 3.
    QTest::newRow("started past the end") << 3 << 4 << QStringList{} << QList<int>{} << 0;
    QTest::newRow("empty result") << 0 << 1 << QStringList{} << QList<int>{} << 0;
}

void TestSync::runFeedback()
{
    QFETCH(int, cards);
    QFETCH(int, startRow);
    QFETCH(QStringList, sent);
    QFETCH(QList<int>, positions);
    QFETCH(int, moves);
    addCards(numberedCards(cards));
    env->openMarkedCards();
    Query& q = env->data.stockCards;
    // Moves the query to startRow before the run: startRow - 1 calls of next().
    for (int row = 1; row < startRow; ++row)
        q.next();
    // Resets the counter after positioning, so only the moves the run makes are counted.
    env->cardMoves = 0;

    const qint64 offset = generalLogSize();
    env->sync.dataTransfer();

    QCOMPARE(webCodes(), sent);
    QCOMPARE(env->host.progressPositions, positions);
    QCOMPARE(env->cardMoves, moves);
    // The whole visible sequence of a run in order: the button caption, the busy state, the
    // progress maximum, the two log lines, the balloon and its request, then back to idle.
    QCOMPARE(withoutPumps(env->host.trace),
             (QStringList{"caption Durdur", "busy 1", QStringLiteral("progress max %1").arg(cards),
                          "log " + kSending, "log " + kSent, "balloon " + updatedBalloon(cards),
                          "request balloon", "busy 0", "caption Başlat"}));
    // One pump per card sent, so a run that sends nothing does not pump at all.
    QCOMPARE(env->host.pumps, sent.size());
    QVERIFY(!env->sync.runInProgress());
    // With nothing to send, the push runs no web statement at all, not even a lookup.
    if (sent.isEmpty())
        QCOMPARE(executedStatements(QStringLiteral("web"), offset), QStringList{});
}

void TestSync::pumpSchedule_data()
{
    // The pump deadline left over from an earlier run, the clock reading when the run starts, and
    // how far the clock moves at each card's progress.
    QTest::addColumn<quint32>("deadline");
    QTest::addColumn<quint32>("tick");
    QTest::addColumn<quint32>("msPerRow");
    QTest::addColumn<QList<int>>("pumpedBeforeRows");

    QTest::newRow("first run after start pumps at once, then waits")
        << quint32(0) << quint32(1) << quint32(0) << QList<int>{1};
    // The clock starts at 1000, past deadline 0, so the run pumps before row 1 and the next
    // deadline lies 500 ms on. Rows 2 and 3 read 1200 and 1400; row 4 reads 1600 and pumps. Row 7
    // pumps at 2200 and row 10 at 2800.
    QTest::newRow("rows of 200 ms pump every 500 ms")
        << quint32(0) << quint32(1000) << quint32(200) << QList<int>{1, 4, 7, 10};
    QTest::newRow("rows of 600 ms pump every row")
        << quint32(0) << quint32(1000) << quint32(600) << QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    // Rows 1 to 3 read 4800, 4900 and 5000, and none of them is past the old deadline of 5000. Row
    // 4 reads 5100 and pumps, which moves the deadline to 5600, so row 10 at 5700 pumps next.
    QTest::newRow("deadline of an earlier run holds")
        << quint32(5000) << quint32(4800) << quint32(100) << QList<int>{4, 10};
    // A pump needs the clock strictly past the deadline. Equal, with the clock standing still,
    // means no pump in the whole run.
    QTest::newRow("tick equal to the deadline does not pump")
        << quint32(5000) << quint32(5000) << quint32(0) << QList<int>{};
    QTest::newRow("first run after start pumps at once after a long uptime")
        << quint32(0) << quint32(0x90000000u) << quint32(0) << QList<int>{1};
    QTest::newRow("a deadline set before the tick wrapped has passed after it")
        << quint32(0xFFFFFF00u) << quint32(0x10) << quint32(0) << QList<int>{1};
    QTest::newRow("a deadline past the wrap is still ahead before it")
        << quint32(0x10u) << quint32(0xFFFFFF00u) << quint32(0) << QList<int>{};
    QTest::newRow("a deadline 30 days old has passed")
        << quint32(1000) << quint32(1000u + 30u * 86400000u) << quint32(0) << QList<int>{1};
}

void TestSync::pumpSchedule()
{
    QFETCH(quint32, deadline);
    QFETCH(quint32, tick);
    QFETCH(quint32, msPerRow);
    QFETCH(QList<int>, pumpedBeforeRows);
    addCards(numberedCards(10));
    env->openMarkedCards();
    // Fixes the clock at the start tick so that reading it does not advance it. Time moves only
    // through the progress hook below.
    env->clock.now = tick;
    env->clock.stepPerRead = 0;
    // Puts the deadline where an earlier run would have left it, before this run reads it.
    pumpclock::setDeadline(deadline);
    env->host.onProgress = [&](int) { env->clock.now += msPerRow; };
    QList<int> pumped;
    // Records the query's row number at each pump, which is the row about to be sent.
    env->host.onPump = [&](int) { pumped << env->data.stockCards.recNo(); };

    env->sync.dataTransfer();

    QCOMPARE(pumped, pumpedBeforeRows);
    QCOMPARE(webCodes().size(), 10);
}

void TestSync::stopRequest()
{
    const QList<Card> cards = numberedCards(6);
    addCards(cards);
    // Every card is queued, so the cards that are skipped must stay queued afterwards.
    enqueue(codes(cards));
    env->openMarkedCards();
    QString captionAfterStop;
    // The initial values are the opposite of the expected ones, so the checks fail if the pump
    // hook never reaches pump 3.
    bool busyAfterStop = true, runningAfterStop = false;
    // Pump 3 comes just before the third card is sent.
    env->host.onPump = [&](int pump) {
        if (pump != 3)
            return;
        // "Tümü Ürünleri Gönder" chosen twice while the third card is due: both are stop requests.
        env->host.handle([&] { env->sync.sendAll(); });
        env->host.handle([&] { env->sync.sendAll(); });
        // Read inside the pump, before dataTransfer returns, to show the stop sets the idle
        // caption and busy state at once.
        captionAfterStop = env->host.caption;
        busyAfterStop = env->host.busy;
        runningAfterStop = env->sync.runInProgress();
    };

    env->sync.dataTransfer();

    QCOMPARE(captionAfterStop, QStringLiteral("Başlat"));
    QVERIFY(!busyAfterStop);
    QVERIFY(runningAfterStop); // the run still finishes its row
    QCOMPARE(env->host.errors, QStringList{});
    // The row due at the stop is the last one: the rows between are neither sent nor dequeued.
    QCOMPARE(webCodes(), (QStringList{"K0001", "K0002", "K0006"}));
    // The last card's row is written in full, with the same values it would get in a normal run.
    QCOMPARE(webRows(QStringLiteral("K0006")).value(0), cards[5].webValues());
    QCOMPARE(queuedCodes(), (QStringList{"K0003", "K0004", "K0005"}));
    // Progress is reported for the two cards sent before the stop and then for row 6. None is
    // reported for the skipped rows 3 to 5.
    QCOMPARE(env->host.progressPositions, (QList<int>{1, 2, 6}));
    // A stopped run still logs its end line and shows the balloon with the count of the whole
    // result.
    QCOMPARE(env->host.log, (QStringList{kSending, kSent}));
    QCOMPARE(env->host.balloon, updatedBalloon(6));
    QCOMPARE(env->host.caption, QStringLiteral("Başlat"));
    QVERIFY(!env->host.busy);
    QVERIFY(!env->sync.runInProgress());
}

void TestSync::rowChangeDuringThePush_data()
{
    QTest::addColumn<bool>("batched");
    // The number of the pump inside which the query is moved, and the row it is moved to.
    QTest::addColumn<int>("pump");    // the pump in which the stock-card list is moved
    QTest::addColumn<int>("movedTo"); // as a click in the product browser's grid moves it
    QTest::addColumn<QList<int>>("progress");
    // Card by card, a pump comes before each card. Moving back to row 1 during pump 3 must not
    // make the run resend cards 1 and 2 or skip any card.
    QTest::newRow("card by card, back to the first card") << false << 3 << 1 << QList<int>{1, 2, 3, 4, 5, 6};
    QTest::newRow("card by card, on to the last card") << false << 3 << 6 << QList<int>{1, 2, 3, 4, 5, 6};
    // In batched mode one pump and a single progress report at row 6 are expected for all six
    // cards.
    QTest::newRow("batched, on to the last card") << true << 1 << 6 << QList<int>{6};
}

// The run owns its place in the list: every card is sent once and leaves the queue, and the list is
// back on the run's row after the pump, so "Tümü Ürünleri Gönder" reports what it did.
void TestSync::rowChangeDuringThePush()
{
    QFETCH(bool, batched);
    QFETCH(int, pump);
    QFETCH(int, movedTo);
    QFETCH(QList<int>, progress);
    const QList<Card> cards = numberedCards(6);
    addCards(cards);
    enqueue(codes(cards));
    env->openMarkedCards();
    env->host.batched = batched;
    // Moves the shared stock-card query from outside the run, the way a grid click would, while
    // the run is paused in its pump.
    env->host.onPump = [&](int n) {
        if (n == pump)
            env->data.stockCards.moveTo(movedTo);
    };
    const qint64 offset = generalLogSize();

    env->sync.sendAll();

    QCOMPARE(env->host.errors, QStringList{});
    QCOMPARE(webCodes(), codes(cards));
    QCOMPARE(queuedCodes(), QStringList{});
    QCOMPARE(env->host.progressPositions, progress);
    // Card by card, six write statements are expected despite the move: one per card, no card
    // written twice. Batched writes are not counted here.
    if (!batched) {
        const QStringList web = executedStatements(QStringLiteral("web"), offset);
        QCOMPARE(web.filter(QRegularExpression(QStringLiteral("^(Insert Into|UPDATE  StokKarti)"))).size(),
                 6);
    }
    QCOMPARE(env->host.balloon, updatedBalloon(6));
}

void TestSync::stampFromTheClock_data()
{
    QTest::addColumn<bool>("batched");
    QTest::newRow("card by card") << false;
    QTest::newRow("batched") << true;
}

// The web row's time stamp is the core clock's time at the write.
void TestSync::stampFromTheClock()
{
    QFETCH(bool, batched);
    const QDateTime at(QDate(2026, 3, 9), QTime(14, 32, 5, 17));
    // Every stamp the push takes comes from this fixed time. The lambda holds a reference to at,
    // which stays alive until the source is reset below.
    stampclock::setSource([&] { return at; });
    const QList<Card> cards = numberedCards(2);
    addCards(cards);
    env->openMarkedCards();
    env->host.batched = batched;

    env->sync.sendAll();
    // Resets the source before any check. A failing QCOMPARE returns early, and the next test must
    // not get this clock.
    stampclock::setSource({});

    QCOMPARE(env->host.errors, QStringList{});
    const QList<QStringList> stamps =
        rows(webDatabase(), QStringLiteral("SELECT DISTINCT GuncellemeTarihi FROM StokKarti"));
    QCOMPARE(stamps.size(), 1);
    // Only the part up to the seconds is compared, so the check does not depend on how the
    // milliseconds are written.
    QVERIFY2(stamps[0][0].startsWith(QStringLiteral("2026-03-09 14:32:05")), qPrintable(stamps[0][0]));
}

void TestSync::failedRunReturnsToIdle_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("error");
    // The price list must match a column name exactly: fiyat1 in lower case is rejected, and the
    // message repeats the text as given.
    QTest::newRow("price list in other letter case") << "fiyat1"
                                                     << "Geçersiz liste fiyatı: fiyat1";
    QTest::newRow("typed price list") << "Liste 4"
                                      << "Geçersiz liste fiyatı: Liste 4";
    // An empty list is rejected the same way, and the message ends right after the colon.
    QTest::newRow("empty price list") << ""
                                      << "Geçersiz liste fiyatı: ";
    // Renaming the web table during the run makes the next write fail with the database's own
    // message.
    QTest::newRow("web table gone") << "rename"
                                    << "Table 'pavora_web.StokKarti' doesn't exist";
}

void TestSync::failedRunReturnsToIdle()
{
    QFETCH(QString, fault);
    QFETCH(QString, error);
    const QList<Card> cards = numberedCards(3);
    addCards(cards);
    enqueue(codes(cards));
    env->openMarkedCards();
    // The fault arises while the second card is due; the price list is read afresh for every row.
    env->host.onPump = [&](int pump) {
        if (pump != 2)
            return;
        if (fault == QLatin1String("rename"))
            exec(webDatabase(), QStringLiteral("RENAME TABLE StokKarti TO StokKarti_x"));
        else
            env->host.priceListText = fault;
    };

    // errorOf runs the call and returns the error text it raised; the whole text must match.
    QCOMPARE(errorOf([&] { env->sync.dataTransfer(); }), error);

    // After the failure the window is idle again. Only the start log line was written and no
    // balloon was requested.
    QCOMPARE(env->host.caption, QStringLiteral("Başlat"));
    QVERIFY(!env->host.busy);
    QVERIFY(!env->sync.runInProgress());
    QCOMPARE(env->host.log, QStringList{kSending});
    QCOMPARE(env->host.balloonRequests, 0);
    // Gives the table its name back before the web is read again.
    if (fault == QLatin1String("rename"))
        exec(webDatabase(), QStringLiteral("RENAME TABLE StokKarti_x TO StokKarti"));
    // Only the card written before the fault reached the web. The failing card and the one after
    // it stay queued.
    QCOMPARE(webCodes(), QStringList{"K0001"});
    QCOMPARE(queuedCodes(), (QStringList{"K0002", "K0003"}));

    // The next call is a new run, from the card that failed.
    env->host.onPump = nullptr;
    env->host.priceListText = QStringLiteral("Fiyat2");
    // The query still stands on the card that failed, so this run sends cards 2 and 3. Each card
    // ends with exactly one web row, so card 1 is not written twice.
    env->sync.dataTransfer();
    QCOMPARE(env->host.log, (QStringList{kSending, kSending, kSent}));
    QCOMPARE(webCodes(), (QStringList{"K0001", "K0002", "K0003"}));
    for (const Card& card : cards)
        QCOMPARE(webRows(card.kod), QList<QStringList>{card.webValues()});
    QCOMPARE(queuedCodes(), QStringList{});
}

void TestSync::eventsNestedInThePump_data()
{
    QTest::addColumn<bool>("startedByCycle");
    QTest::newRow("run of a cycle") << true;
    QTest::newRow("run of the menu command") << false;
}

void TestSync::eventsNestedInThePump()
{
    QFETCH(bool, startedByCycle);
    const QList<Card> cards = numberedCards(4);
    addCards(cards);
    enqueue(codes(cards));
    // A web row of firm 9, with the host's firm also set to 9, gives the nested delete a row to
    // remove.
    exec(webDatabase(), QStringLiteral("INSERT INTO StokKarti (Kod, FirmaId) VALUES ('OLD', '9')"));
    env->host.firmText = QStringLiteral("9");
    QString refusal;
    // Pump 2 comes after card 1 has been written.
    env->host.onPump = [&](int pump) {
        if (pump != 2)
            return;
        // A tick of Timer1 and "Tüm Ürünleri Sil" fall due inside the run; the browser's search asks
        // whether it may reopen the stock-card query.
        env->host.handle([&] { env->sync.runQueueCycle(); });
        // The nested delete must run to its end even though a push is under way.
        env->host.handle([&] { env->sync.deleteAll(); });
        // requireNoRun raises this refusal while a run is in progress, and the text is compared
        // whole.
        refusal = errorOf([&] { env->sync.requireNoRun(); });
    };

    const qint64 offset = generalLogSize();
    startRun(*env, startedByCycle);

    QCOMPARE(env->host.errors, QStringList{});
    QCOMPARE(refusal,
             QStringLiteral("Ürün gönderimi sürerken bu işlem yapılamaz; gönderimin bitmesini bekleyin "
                            "ya da durdurun"));
    // The nested tick ran none of its steps: one count of the queue at most, the outer cycle's.
    QCOMPARE(executedStatements(QStringLiteral("erp"), offset)
                 .count(QStringLiteral("SELECT ALAN_ID FROM SENK GROUP BY ALAN_ID")),
             startedByCycle ? 1 : 0);
    // A cycle sets the label to the number of queued codes, 4. The menu path leaves the label as
    // it found it.
    QCOMPARE(env->host.label, startedByCycle ? QStringLiteral("4") : QStringLiteral("-"));
    const QStringList runLines{kSending, QStringLiteral("Tüm Ürünler Silindi."), kSent};
    // The cycle path wraps the run's lines with its own count line and server lines. The delete's
    // line falls between the run's start and end lines.
    const QStringList expectedLog = startedByCycle ? QStringList{"4 Ürün.", "B2B Server başladı"} + runLines +
                                                         QStringList{"B2B Server Ok."}
                                                   : runLines;
    QCOMPARE(env->host.log, expectedLog);
    // The delete ran to its end inside the pump and the run carried on with every card.
    QCOMPARE(webCodes(), codes(cards));
    QCOMPARE(queuedCodes(), QStringList{});
}

void TestSync::changeDuringThePush_data()
{
    QTest::addColumn<bool>("startedByCycle");
    QTest::addColumn<QString>("when");
    QTest::addColumn<bool>("sentInThisRun");
    // Both start paths get the same three timings, six rows in all; addRow formats the tag from
    // the path name.
    for (const bool cycle : {true, false}) {
        const char* path = cycle ? "cycle" : "send-all";
        QTest::addRow("%s: card between its read and its write", path) << cycle << "before write" << true;
        QTest::addRow("%s: card between its write and its dequeue", path)
            << cycle << "before dequeue" << true;
        // The change keeps its queue row: the next tick sends it.
        QTest::addRow("%s: card after its dequeue", path) << cycle << "after dequeue" << false;
    }
}

// The ERP changes a card and queues it again while a run is on its way: the web ends up with the new
// values, in this run when the change came before the card's dequeue, and at the next tick otherwise.
void TestSync::changeDuringThePush()
{
    QFETCH(bool, startedByCycle);
    QFETCH(QString, when);
    QFETCH(bool, sentInThisRun);
    QList<Card> cards = numberedCards(4);
    addCards(cards);
    enqueue(codes(cards));
    // After its dequeue, only card 1 can be changed in time, because pump 2 follows card 1's
    // dequeue. The other timings change card 3.
    const int changed = when == QLatin1String("after dequeue") ? 0 : 2;
    // A reference into cards, so the changed values become the expected web values in the final
    // loop.
    Card& card = cards[changed];
    card.aciklama = QStringLiteral("Yeni açıklama");
    card.fiyat2 = 99.5;
    // Changes the ERP card and queues its code again, as an edit in the ERP would.
    const auto change = [&] {
        exec(erpDatabase(), QStringLiteral("UPDATE StokKart SET Aciklama=%1, Fiyat2=%2 WHERE Kod=%3")
                                .arg(quote(card.aciklama), QString::number(card.fiyat2), quote(card.kod)));
        enqueue({card.kod});
    };
    // Pumps come before each card; progress follows a card's write and precedes its dequeue.
    if (when == QLatin1String("before dequeue"))
        env->host.onProgress = [&](int position) {
            if (position == changed + 1)
                change();
        };
    else
        env->host.onPump = [&](int pump) {
            // Pump 1 follows the opening of the query but precedes every write, so card 3's old
            // values are already in the result. Pump 2 follows card 1's dequeue.
            if (pump == (when == QLatin1String("before write") ? 1 : 2))
                change();
        };

    startRun(*env, startedByCycle);

    QCOMPARE(env->host.errors, QStringList{});
    // When the change came before the dequeue, this run must already have sent the new values and
    // emptied the queue. Otherwise only the changed code stays queued.
    QCOMPARE(queuedCodes(), sentInThisRun ? QStringList{} : QStringList{card.kod});
    if (sentInThisRun)
        QCOMPARE(webRows(card.kod), QList<QStringList>{card.webValues()});

    env->host.onPump = nullptr;
    env->host.onProgress = nullptr;
    // A plain cycle with no hooks sends whatever is still queued. Afterwards every card, the
    // changed one included, must match its current values.
    env->sync.runQueueCycle();
    QCOMPARE(queuedCodes(), QStringList{});
    for (const Card& c : cards)
        QCOMPARE(webRows(c.kod), QList<QStringList>{c.webValues()});
}

// ---- The change-queue cycle

void TestSync::toggleSwitch_data()
{
    QTest::addColumn<bool>("on");
    QTest::addColumn<bool>("erpOpen");
    // The value switchAutoSync returns: the timer is enabled only when switched on while
    // connected.
    QTest::addColumn<bool>("timerEnabled");
    QTest::newRow("on while connected") << true << true << true;
    // Switched on without a connection, only the indicator changes and the timer stays off.
    QTest::newRow("on while not connected: indicator only") << true << false << false;
    QTest::newRow("off while connected") << false << true << false;
    QTest::newRow("off while not connected") << false << false << false;
}

void TestSync::toggleSwitch()
{
    QFETCH(bool, on);
    QFETCH(bool, erpOpen);
    QFETCH(bool, timerEnabled);
    // Starts the indicator opposite to the request, so the check proves the switch set it.
    env->host.autoSync = !on;
    QCOMPARE(env->sync.switchAutoSync(on, erpOpen), timerEnabled);
    QCOMPARE(env->host.autoSync, on);
}

void TestSync::idleTick_data()
{
    QTest::addColumn<QStringList>("queue");
    QTest::newRow("empty queue") << QStringList{};
    // Null strings enqueue rows whose code is NULL, which the cycle deletes before it counts.
    QTest::newRow("only rows without a code") << QStringList{QString(), QString()};
}

void TestSync::idleTick()
{
    QFETCH(QStringList, queue);
    addCards(numberedCards(2));
    if (!queue.isEmpty())
        enqueue(queue);
    flushUserStatistics();
    const qint64 offset = generalLogSize();

    env->sync.runQueueCycle();

    QCOMPARE(env->host.label, QStringLiteral("0"));
    // An idle tick shows only the label: no log line, balloon, status or busy state.
    QCOMPARE(env->host.trace, QStringList{"label 0"});
    QCOMPARE(queuedCodes(), QStringList{});
    // Exactly two ERP statements: the delete of rows without a code, then the count of distinct
    // codes.
    QCOMPARE(executedStatements(QStringLiteral("erp"), offset),
             (QStringList{"DELETE FROM SENK where  ALAN_ID IS NULL",
                          "SELECT ALAN_ID FROM SENK GROUP BY ALAN_ID"}));
    // Nothing reached the web server: no connection, no statement.
    QCOMPARE(userConnections(QStringLiteral("web")), 0);
    QCOMPARE(userCommands(QStringLiteral("web")), 0);
    QVERIFY(!env->data.web.isOpen());
}

void TestSync::busyTick_data()
{
    QTest::addColumn<QList<Card>>("cards");
    QTest::addColumn<QStringList>("queue");
    QTest::addColumn<int>("ticks");
    // The stock cards each tick finds for the queued codes, which becomes the progress maximum.
    QTest::addColumn<int>("found"); // stock cards each tick finds
    QTest::addColumn<QStringList>("remaining");

    const QList<Card> three = numberedCards(3);
    QTest::newRow("three codes") << three << codes(three) << 1 << 3 << QStringList{};
    // K0001 queued twice is counted once, so the label reads 2 and two cards are found.
    QTest::newRow("a code queued twice counts once")
        << three << QStringList{"K0001", "K0002", "K0001"} << 1 << 2 << QStringList{};
    // NULL rows are deleted, but an empty code is a value: it is counted and found no card. The
    // label reads 2, one card is sent and "" stays queued.
    QTest::newRow("rows without a code dropped, an empty code kept")
        << three << QStringList{QString(), "", "K0003", QString()} << 1 << 1 << QStringList{""};
    // A code with no stock card is never dequeued. Each of the two ticks counts it, finds 0 cards
    // and repeats the full trace.
    QTest::newRow("a code without a stock card stays queued, every tick")
        << three << QStringList{"X-YOK"} << 2 << 0 << QStringList{"X-YOK"};
    Card unmarked = Card::numbered(7);
    unmarked.islemli = false;
    // The cycle sends a queued card even when it is unmarked, unlike the menu command in
    // sendAllAfterConnect.
    QTest::newRow("an unmarked card is sent too")
        << QList<Card>{unmarked} << QStringList{"K0007"} << 1 << 1 << QStringList{};
}

void TestSync::busyTick()
{
    QFETCH(QList<Card>, cards);
    QFETCH(QStringList, queue);
    QFETCH(int, ticks);
    QFETCH(int, found);
    QFETCH(QStringList, remaining);
    addCards(cards);
    enqueue(queue);
    // The web connection still has its start values: the tick must connect with the web login.
    resetWeb(webStartAccount().database);
    // The login deliberately names the start database. The empty table checked below proves the
    // tick wrote only through the web login.
    env->data.web.setLogin({.SrvName = QStringLiteral("localhost"),
                            .SrvUser = webStartAccount().user,
                            .SrvPass = webStartAccount().password,
                            .SrvDB = webStartAccount().database});
    // Mirrors the cycle's count: NULL codes are left out, while an empty code counts as its own
    // value.
    QSet<QString> distinct;
    for (const QString& code : queue) {
        if (!code.isNull())
            distinct << code;
    }
    const QString count = QString::number(distinct.size());

    const qint64 offset = generalLogSize();
    for (int tick = 0; tick < ticks; ++tick)
        env->sync.runQueueCycle();

    QStringList sent;
    for (const Card& card : cards) {
        if (distinct.contains(card.kod)) {
            // Every queued code that has a card must end with its exact values on the web, once.
            QCOMPARE(webRows(card.kod), QList<QStringList>{card.webValues()});
            sent << card.kod;
        }
    }
    QCOMPARE(webCodes(), sent);
    QCOMPARE(rows(webStartAccount().database, QStringLiteral("SELECT COUNT(*) FROM StokKarti")).value(0),
             QStringList{"0"});
    QCOMPARE(queuedCodes(), remaining);
    QCOMPARE(env->host.label, count);
    // The tick closes the web connection again when it ends.
    QVERIFY(!env->data.web.isOpen());

    // One tick in order: the count, the connect messages, the whole push as in runFeedback, then
    // the success status and log line. Each further tick repeats it.
    const QStringList oneTick{"label " + count,
                              "log " + count + " Ürün.",
                              "status B2B Bağlandı",
                              "log B2B Server başladı",
                              "balloon B2B Server Bağlandı",
                              "request balloon",
                              "caption Durdur",
                              "busy 1",
                              QStringLiteral("progress max %1").arg(found),
                              "log " + kSending,
                              "log " + kSent,
                              "balloon " + updatedBalloon(found),
                              "request balloon",
                              "busy 0",
                              "caption Başlat",
                              "status B2B Güncelleme OK!",
                              "log B2B Server Ok."};
    QStringList expected;
    for (int tick = 0; tick < ticks; ++tick)
        expected += oneTick;
    QCOMPARE(withoutPumps(env->host.trace), expected);
    // logTopDown lists the newest line first, so the tick's last line leads.
    QCOMPARE(env->host.logTopDown().mid(0, 5),
             (QStringList{"B2B Server Ok.", kSent, kSending, "B2B Server başladı", count + " Ürün."}));

    // The cycle's own statements, exactly; the push's follow them.
    const QStringList erp = executedStatements(QStringLiteral("erp"), offset);
    // The cycle's three ERP statements exactly, double spaces included. The statements after them
    // belong to the push.
    QCOMPARE(
        erp.mid(0, 3),
        (QStringList{"DELETE FROM SENK where  ALAN_ID IS NULL", "SELECT ALAN_ID FROM SENK GROUP BY ALAN_ID",
                     "SELECT * FROM VStokKart  WHERE Kod IN (SELECT ALAN_ID FROM SENK)"}));
    // The push's first web statement selects the whole table; the lookups by code follow it.
    QCOMPARE(executedStatements(QStringLiteral("web"), offset).value(0),
             QStringLiteral("SELECT * FROM StokKarti"));
}

// ---- The bulk web commands

void TestSync::sendAllAfterConnect()
{
    QList<Card> cards = numberedCards(3);
    // Card 2 is unmarked, so the marked-card query leaves it out although it is queued.
    cards[1].islemli = false;
    addCards(cards);
    enqueue({QStringLiteral("K0001"), QStringLiteral("K0002")});
    env->openMarkedCards();

    env->sync.sendAll();
    // sendAll sends the two marked cards. K0002 stays queued because the query never held it.
    QCOMPARE(webCodes(), (QStringList{"K0001", "K0003"}));
    QCOMPARE(queuedCodes(), QStringList{"K0002"});

    // Again without reconnecting: the query stands past its end, nothing is sent.
    const qint64 offset = generalLogSize();
    env->sync.sendAll();
    QCOMPARE(executedStatements(QStringLiteral("web"), offset), QStringList{});
    // The second run still writes both log lines and requests a balloon, and the balloon counts
    // the two marked cards.
    QCOMPARE(env->host.log, (QStringList{kSending, kSent, kSending, kSent}));
    QCOMPARE(env->host.balloon, updatedBalloon(2));
    QCOMPARE(env->host.balloonRequests, 2);
}

void TestSync::deleteAll_data()
{
    QTest::addColumn<QString>("firm");
    QTest::addColumn<QStringList>("remaining");
    // Firm 2 deletes B and C. D with NULL and E with '22' stay, so the match is exact.
    QTest::newRow("firm 2") << "2" << QStringList{"A", "D", "E"};
    QTest::newRow("firm 1") << "1" << QStringList{"B", "C", "D", "E"};
    // The quote in the firm text does not widen the WHERE clause, so every row stays.
    QTest::newRow("a quote in the firm number is only text")
        << "2' OR '1'='1" << QStringList{"A", "B", "C", "D", "E"};
}

void TestSync::deleteAll()
{
    QFETCH(QString, firm);
    QFETCH(QStringList, remaining);
    exec(webDatabase(), QStringLiteral("INSERT INTO StokKarti (Kod, FirmaId) VALUES "
                                       "('A', '1'), ('B', '2'), ('C', '2'), ('D', NULL), ('E', '22')"));
    env->host.firmText = firm;

    const qint64 offset = generalLogSize();
    env->sync.deleteAll();

    QCOMPARE(webCodes(), remaining);
    QCOMPARE(env->host.log, QStringList{"Tüm Ürünler Silindi."});
    const QStringList web = executedStatements(QStringLiteral("web"), offset);
    QCOMPARE(web.size(), 1);
    // One DELETE with the firm in quotes, and no other web statement.
    QVERIFY2(web[0].startsWith(QStringLiteral("DELETE FROM StokKarti WHERE FirmaId='")), qPrintable(web[0]));
}

void TestSync::sendGroups_data()
{
    // Rows for the ERP Grup table as SQL VALUES text. The web rows follow in the order id, Kod,
    // Aciklama, UstKod, sira, FirmaId, with NULL shown as <null>.
    QTest::addColumn<QString>("erpGroups"); // VALUES rows of Grup (Id, Kod, Aciklama, UstKod, Sira)
    QTest::addColumn<QList<QStringList>>("webGroups");
    QTest::newRow("groups copied by their shared columns")
        << "(10, 'G1', 'Gıda', NULL, 1), (20, 'G2', 'İçecek', 'G1', 2)"
        << QList<QStringList>{{"10", "G1", "Gıda", "<null>", "1", "1"},
                              {"20", "G2", "İçecek", "G1", "2", "1"}};
    // A NULL Sira arrives as 0 and a NULL Aciklama stays NULL. FirmaId reads 1 in every copied
    // row.
    QTest::newRow("a NULL takes the web column's default")
        << "(5, 'G5', NULL, NULL, NULL)" << QList<QStringList>{{"5", "G5", "<null>", "<null>", "0", "1"}};
    // No ERP groups leave the web grup table empty, so the copy also removes the rows already
    // there.
    QTest::newRow("empty group table empties grup") << "" << QList<QStringList>{};
}

void TestSync::sendGroups()
{
    QFETCH(QString, erpGroups);
    QFETCH(QList<QStringList>, webGroups);
    if (!erpGroups.isEmpty())
        exec(erpDatabase(),
             QStringLiteral("INSERT INTO Grup (Id, Kod, Aciklama, UstKod, Sira) VALUES ") + erpGroups);
    // A web group that is not in the ERP, which the copy must remove.
    exec(webDatabase(),
         QStringLiteral("INSERT INTO grup (Kod, Aciklama, FirmaId) VALUES ('ESKI', 'eski', '3')"));
    int moves = 0;
    // Counts the moves through the ERP group query. Exactly one is expected per group copied.
    env->data.erpGroups.setAfterMove([&] { ++moves; });

    const qint64 offset = generalLogSize();
    env->sync.sendGroups();

    QCOMPARE(rows(webDatabase(),
                  QStringLiteral("SELECT id, Kod, COALESCE(Aciklama, '<null>'), "
                                 "COALESCE(UstKod, '<null>'), sira, FirmaId FROM grup ORDER BY id")),
             webGroups);
    QCOMPARE(env->host.log, QStringList{"Gruplar Gönderiliyor."});
    QCOMPARE(moves, webGroups.size());
    QCOMPARE(executedStatements(QStringLiteral("erp"), offset), QStringList{"SELECT  * From Grup"});
    const QStringList web = executedStatements(QStringLiteral("web"), offset);
    // The copy reads the web columns with LIMIT 0, then empties grup inside a transaction before
    // inserting.
    QCOMPARE(web.mid(0, 3),
             (QStringList{"SELECT * FROM grup LIMIT 0", "START TRANSACTION", "DELETE FROM grup"}));
    // Three statements before the inserts, one insert per group and the COMMIT: with two groups, 6
    // statements.
    QCOMPARE(web.size(), 4 + webGroups.size());
    QCOMPARE(web.last(), QStringLiteral("COMMIT"));
}

void TestSync::sendGroupsAllOrNothing_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QStringList>("remaining");
    QTest::newRow("transactional table: left as it was") << "InnoDB" << QStringList{"ESKI1", "ESKI2"};
    // Without transactions the rollback undoes nothing: the rows before the failing one stay.
    QTest::newRow("non-transactional table: emptied up to the failing row") << "MyISAM" << QStringList{"G1"};
}

void TestSync::sendGroupsAllOrNothing()
{
    QFETCH(QString, engine);
    QFETCH(QStringList, remaining);
    // Sets the storage engine and narrows Aciklama to 10 characters, so G2's description fails to
    // insert.
    exec(webDatabase(),
         QStringLiteral("ALTER TABLE grup ENGINE=%1, MODIFY Aciklama VARCHAR(10)").arg(engine));
    exec(webDatabase(),
         QStringLiteral("INSERT INTO grup (Kod, Aciklama) VALUES ('ESKI1', 'a'), ('ESKI2', 'b')"));
    // The second group is too long for the web column.
    exec(erpDatabase(), QStringLiteral("INSERT INTO Grup (Kod, Aciklama) VALUES ('G1', 'kısa'), "
                                       "('G2', 'çok uzun bir grup açıklaması'), ('G3', 'kısa')"));

    // The database's own message comes through the error text.
    QVERIFY(errorOf([&] {
                env->sync.sendGroups();
            }).contains(QStringLiteral("Data too long for column 'Aciklama'")));

    const auto webGroupCodes = [] {
        QStringList kods;
        for (const QStringList& row : rows(webDatabase(), QStringLiteral("SELECT Kod FROM grup ORDER BY id")))
            kods << row.first();
        return kods;
    };
    // InnoDB rolls back the delete and G1's insert, so ESKI1 and ESKI2 are back. MyISAM keeps the
    // delete and G1.
    QCOMPARE(webGroupCodes(), remaining);
    // The session is usable afterwards, outside any transaction: a good copy replaces the groups.
    exec(erpDatabase(), QStringLiteral("UPDATE Grup SET Aciklama='orta' WHERE Kod='G2'"));
    env->sync.sendGroups();
    QCOMPARE(webGroupCodes(), (QStringList{"G1", "G2", "G3"}));
}

void TestSync::sendGroupsFailsBeforeEmptying_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("error");
    // A web grup table with no column in common with the ERP Grup table must stop the copy with
    // this message.
    QTest::newRow("no shared column") << "web"
                                      << "Grup ve grup tablolarının ortak sütunu yok; gruplar gönderilemedi";
    QTest::newRow("ERP group table missing") << "erp"
                                             << "Table 'pavora_erp.Grup' doesn't exist";
}

void TestSync::sendGroupsFailsBeforeEmptying()
{
    QFETCH(QString, fault);
    QFETCH(QString, error);
    exec(erpDatabase(), QStringLiteral("INSERT INTO Grup (Kod) VALUES ('G1')"));
    // Gives the web one old row and breaks one side: either the web table has no shared column, or
    // the ERP table is gone.
    if (fault == QLatin1String("web")) {
        exec(webDatabase(),
             QStringLiteral("DROP TABLE grup; CREATE TABLE grup (grup_no INT, ad VARCHAR(50))"));
        exec(webDatabase(), QStringLiteral("INSERT INTO grup VALUES (1, 'eski')"));
    } else {
        exec(erpDatabase(), QStringLiteral("DROP TABLE Grup"));
        exec(webDatabase(), QStringLiteral("INSERT INTO grup (Kod) VALUES ('eski')"));
    }

    QVERIFY(errorOf([&] { env->sync.sendGroups(); }).contains(error));
    // The old web row is still there, so both failures come before the DELETE.
    QCOMPARE(scalar(webDatabase(), QStringLiteral("SELECT COUNT(*) FROM grup")), QStringLiteral("1"));
    // Not even the start line is logged, because both failures come before it.
    QCOMPARE(env->host.log, QStringList{});
}

// Builds main with a QCoreApplication and no GUI, then runs every test slot of TestSync.
QTEST_GUILESS_MAIN(TestSync)
#include "test_sync.moc"
