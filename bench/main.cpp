// pavora_bench: the agent's speed and memory against the private MariaDB that scripts/bench starts.
// Prints the machine, the date and one Markdown table. Run through scripts/bench, which sets:
//   PAVORA_BENCH_SOCKET       the server's socket (root, for loading data and reading counters)
//   PAVORA_BENCH_PORT         the server's TCP port on 127.0.0.1
//   PAVORA_BENCH_DSN          the ODBC data source of the ERP database pavora_erp (user erp/erp)
//   PAVORA_BENCH_GENERAL_LOG  the server's general log file (switched on only while needed)
//   PAVORA_BENCH_EXECUTABLE   the built Pavora program, for its resident memory
//
//   pavora_bench [NAME...]              the measurements named (push proxy batch busy idle memory json xml
//                                       history; all when none is named), then the table
//   pavora_bench push CARDS DELAY_US [batched]
//                                       one push measurement (a child of the former: the web
//                                       connection's port is fixed once per process)
//   pavora_bench link batched|cards DELAY_US 0|1
//                                       one tick through the shop's uplink (see runLink), compressed
//                                       or not

#include "admin.h"
#include "benchdata.h"
#include "ftpuploader.h"
#include "latencyproxy.h"
#include "picturesbench.h"

#include "datacomponents.h"
#include "erpconnection.h"
#include "error.h"
#include "history.h"
#include "linebuffer.h"
#include "productjson.h"
#include "productsync.h"
#include "salesorderxml.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <mysql.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <optional>
#include <stdexcept>

namespace pavora::bench {

namespace {

// ---- Settings of the run

constexpr int loopbackCards = 10000;
// Far fewer cards than on loopback, because each card waits on its web round trips: with 2 per
// card at an RTT of 10 ms, 500 cards need at least 2 × 10 ms × 500 = 10 s through the proxy.
constexpr int proxiedCards = 500;
// Applied by the proxy in each direction, so a round trip through it gains 2 × 5000 µs = 10 ms
// over loopback.
constexpr int proxyOneWayUs = 5000;
constexpr int batchedProxiedCards = 10000;
constexpr int batchedLoopbackCards = 20000;
// Sets the batch count that addBatchedRows divides by, rounding up: 10,000 cards give 2 batches,
// 20,000 give 4.
constexpr int batchSize = 5000;        // BatchWriter's cap of cards per batch
// Sets the ERP bound of the batched rows: a batch of at most 5000 cards allows 2 × ceil(5000 /
// 500) + 3 = 23 ERP statements.
constexpr int erpStatementCodes = 500; // BatchWriter's codes per ERP statement
// Rows put in the web table for the busy tick, so the tick's cost includes whatever it does with a
// large table.
constexpr int busyTickWebRows = 100000;
constexpr int idleTicks = 20;
// Cards queued in each change-queue cycle that measureHistory times, with and without the history
// file.
constexpr int historyCards = 10000;
// Entries appended one by one after the timed cycles, to give the cost of a single entry.
constexpr int historyLines = 100000;
// Rounds on each side: measureHistory runs 2 × 4 = 8 cycles, 4 without the history file and 4 with
// it.
constexpr int historyRounds = 4;
// Used both for the idle tick's cards and for the idle memory row; measureProgram loads at least
// this many cards even when fewer are marked.
constexpr int idleRssCards = 5;
// The picture uploads: files of 100 KB over a distant line (50 ms each way, 10 Mbit/s each way).
constexpr int pictureFiles = 1000;
// Each picture file is 100,000 bytes; together with the line rate below this fixes the line time
// that the picture targets are measured against.
constexpr int pictureBytes = 100000;
constexpr int pictureOneWayUs = 50000;
// 10 Mbit/s as bytes: 1.25e6 bytes/s. 1000 files of 100,000 bytes are 1e8 bytes, so 80 s on the
// line alone, and the target of 1.5 × the line is 120 s.
constexpr double pictureLineBytesPerSecond = 10e6 / 8;
// With one connection, 50 files take 50 × 100,000 / 1.25e6 = 4 s of line time; the rest of the
// measured time is what the round trips per file cost.
constexpr int pictureFewFiles = 50; // one connection alone: what a file costs in round trips
// Marked cards for the second memory row, whose limit is 100 MiB.
constexpr int fullRssCards = 100000;
constexpr int jsonItems = 100000;
constexpr int xmlOrders = 1000;
constexpr int xmlLinesPerOrder = 3;

// The ERP account; its position in the lists passed to settledUserCommands decides which index of
// the result holds its count.
const QString erpUser = QStringLiteral("erp");
// The web account; also the user whose BYTES_SENT the busy tick reads.
const QString webUser = QStringLiteral("web");
const QString webDb = QStringLiteral("pavora_web");
// The statement the marked cards are loaded with; measureProgram searches the server's general log
// for it, trimmed of its trailing space, to see when the real program has connected.
const QString connectStatement = QStringLiteral("SELECT * FROM VStokKart WHERE Islemli=1 ");

// Every failure of a measurement goes through this throw; measure turns it into an error row, main
// into exit code 1.
[[noreturn]] void fail(const QString& message)
{
    throw Error(message);
}

// An unset or empty variable ends the run at once, naming the variable, because nothing can be
// measured without the server that scripts/bench starts.
QString requiredEnv(const char* name)
{
    // qEnvironmentVariable gives an empty string for an unset variable, so unset and empty are
    // treated alike.
    const QString value = qEnvironmentVariable(name);
    if (value.isEmpty())
        fail(QStringLiteral("%1 is not set: run the benchmark through scripts/bench")
                 .arg(QLatin1String(name)));
    return value;
}

// Progress goes to standard error, flushed at once, so it keeps its place among the children's
// messages, which are forwarded there too, while standard output carries only results and the
// table.
void say(const QString& line)
{
    std::fprintf(stderr, "bench: %s\n", qPrintable(line));
    std::fflush(stderr);
}

// The ERP login the components and the real program's settings file use; the server comes from the
// DSN in the environment, user, password, database and firm are fixed.
ErpLogin erpLogin()
{
    return ErpLogin{.SQLSunucu = requiredEnv("PAVORA_BENCH_DSN"),
                    .SQLKull = erpUser,
                    .SQLPass = QStringLiteral("erp"),
                    .SQLDB = QStringLiteral("pavora_erp"),
                    .QoFirma = QStringLiteral("001")};
}

// The web account over TCP: "127.0.0.1" keeps Connector/C off the socket, and with no port given it takes
// MYSQL_TCP_PORT, the server's or the latency proxy's.
WebLogin benchWebLogin()
{
    // Which port this reaches depends on MYSQL_TCP_PORT at the time of the first Connector/C call,
    // which runPush and runLink set first.
    return {.SrvName = QStringLiteral("127.0.0.1"),
            .SrvUser = webUser,
            .SrvPass = QStringLiteral("web"),
            .SrvDB = webDb};
}

// Both connections of the components on the benchmark's server; neither is opened here.
void pointAtServer(DataComponents& data)
{
    // Only sets where the connections go; callers open them themselves, so each measurement
    // decides what is connected before its timer starts.
    data.erp.setConnectionString(erpOdbcConnectionString(erpLogin()));
    data.web.setLogin(benchWebLogin());
}

// nsecsElapsed divided by 1e9: 1,500,000,000 ns give 1.5 s.
double seconds(const QElapsedTimer& t)
{
    return double(t.nsecsElapsed()) / 1e9;
}

// CPU time of this process, and of the calling thread alone (without the latency proxy's threads).
double cpuSeconds(clockid_t clock)
{
    // Zero-initialised, so a clock_gettime that fails leaves the result at 0 s.
    timespec ts{};
    clock_gettime(clock, &ts);
    // Seconds and nanoseconds joined: 2 s and 500,000,000 ns give 2.5.
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

double processCpuSeconds()
{
    return cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
}

double threadCpuSeconds()
{
    return cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
}

// Takes its own copy to sort. For an even count it returns the upper of the two middle values: {1,
// 2, 3, 4} gives v[2] = 3; an empty vector gives 0.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// The main window as the push and the cycle see it: window events are processed for real, everything
// else is only counted.
class BenchHost : public SyncHost
{
public:
    // Starts with the caption ProductSync shows when idle; the sync sets it through setRunCaption.
    QString caption = ProductSync::idleCaption();
    // Every log line the sync writes; the idle tick fails if any appears.
    QStringList log;
    // The last progress position the sync reported; runPush requires it to equal the number of
    // cards pushed.
    int progress = 0;
    bool batched = false;
    // 0 unless runLink reads another cap from PAVORA_BENCH_BATCH_CARDS; it reaches the sync
    // through pushSettings.
    int batchCards = 0;
    // Copied into the web login's SrvSikistirma by webLogin; runLink sets "1" or "0".
    QString compression;        // the login's SrvSikistirma
    // Set only in measureHistory's recorded rounds; while null, log, status and balloon calls
    // write nothing to a file.
    History* history = nullptr; // written as the main window writes it, when set
    // Holds the text from setBalloonText until requestBalloon records it, so the two calls must
    // come in that order for the history to get the text.
    QString balloon;

    void addLog(const QString& line) override
    {
        log << line;
        if (history)
            history->record(History::Kind::Log, line);
    }
    void setStatus(const QString& text) override
    {
        if (history)
            history->record(History::Kind::Status, text);
    }
    void setBalloonText(const QString& text) override { balloon = text; }
    void requestBalloon() override
    {
        if (history)
            history->record(History::Kind::Balloon, balloon);
    }
    // Window calls with no effect here: the benchmark keeps only what it checks or records.
    void setProgressMax(int) override {}
    void setProgressPosition(int position) override { progress = position; }
    void setBusy(bool) override {}
    void setAutoSync(bool) override {}
    void setRunCaption(const QString& text) override { caption = text; }
    // The same price list the real program's settings file names (ListeFiyati=Fiyat2), used both
    // for the push and for reading back the cards sent.
    QString priceList() const { return QStringLiteral("Fiyat2"); }
    PushSettings pushSettings() const override
    {
        return {.priceList = priceList(), .batched = batched, .batchCards = batchCards};
    }
    QString firmNumber() const override { return QStringLiteral("1"); }
    WebLogin webLogin() const override
    {
        // Starts from the benchmark's web login, so the sync connects to the same server or proxy
        // as the rest of the run, only with the compression setting added.
        WebLogin login = benchWebLogin();
        login.SrvSikistirma = compression;
        return login;
    }
    void setQueueCount(const QString&) override {}
    // Lets the sync's calls to process events run Qt's event loop for real.
    void processEvents() override { QCoreApplication::processEvents(); }
};

// Median round trip of a bare ping over TCP to what MYSQL_TCP_PORT names, in milliseconds.
double pingRoundTripMs()
{
    MYSQL* m = mysql_init(nullptr);
    if (!mysql_real_connect(m, "127.0.0.1", "root", "", nullptr, 0, nullptr, 0)) {
        const QString message = QString::fromUtf8(mysql_error(m));
        mysql_close(m);
        fail(QStringLiteral("ping connection: ") + message);
    }
    std::vector<double> times;
    // 21 pings, an odd count, so the median is the 11th time after sorting, unaffected by a few
    // slow outliers.
    for (int i = 0; i < 21; ++i) {
        QElapsedTimer t;
        t.start();
        if (mysql_ping(m) != 0)
            fail(QStringLiteral("ping: ") + QString::fromUtf8(mysql_error(m)));
        times.push_back(seconds(t) * 1000);
    }
    mysql_close(m);
    return median(times);
}

// ---- One push measurement, in a process of its own

using Results = QHash<QString, double>;

// A measuring child's standard output: one "name value" pair a line.
Results childResults(QProcess& child)
{
    // Only lines of exactly two space-separated parts count: "insert.rate 1234.567890" becomes key
    // "insert.rate", value 1234.56789. A key seen twice keeps its last value, as QHash::insert
    // replaces.
    Results out;
    for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> parts = line.trimmed().split(' ');
        if (parts.size() == 2)
            out.insert(QString::fromLatin1(parts[0]), parts[1].toDouble());
    }
    return out;
}

void result(const QByteArray& key, double value)
{
    // One "key value" line, flushed at once, in the form childResults parses; six decimals keep
    // sub-millisecond values.
    std::printf("%s %.6f\n", key.constData(), value);
    std::fflush(stdout);
}

// With `batched`, the batched push on a web table without an index on Kod (as shops' tables often are).
int runPush(int cards, int oneWayDelayUs, bool batched)
{
    // The proxy's port must be in the environment before the first Connector/C call of the process.
    const quint16 serverPort = quint16(requiredEnv("PAVORA_BENCH_PORT").toUInt());
    // No proxy when the delay is 0: the children then talk to the server directly on loopback.
    std::optional<LatencyProxy> proxy;
    if (oneWayDelayUs > 0)
        proxy.emplace(serverPort, std::chrono::microseconds(oneWayDelayUs));
    // From here every web connection of the process, the ping's included, goes to the proxy's port
    // when there is one.
    qputenv("MYSQL_TCP_PORT", QByteArray::number(proxy ? proxy->port() : serverPort));

    // Admin works over the socket, not over TCP, so loading data and reading counters never passes
    // through the proxy and never counts as web traffic.
    Admin admin(requiredEnv("PAVORA_BENCH_SOCKET"));
    // Cards loaded and an empty web table, so the first pass below takes the insert path for every
    // card.
    loadStockCards(admin, cards, cards);
    emptyWebProducts(admin);
    // Measured through the same route as the push, so the report can name the round trip the push
    // had.
    result("rtt_ms", pingRoundTripMs());
    // The batched push is measured on a web table without the index on Kod, as its comment above
    // says.
    if (batched)
        admin.exec(QStringLiteral("ALTER TABLE pavora_web.StokKarti DROP INDEX IX_StokKarti_Kod"));
    // The scope guard puts the index back on every way out of this function, a failing check's
    // exception included, so the next measurement finds the table as before.
    auto restoreIndex = qScopeGuard([&] {
        if (batched)
            admin.exec(QStringLiteral("ALTER TABLE pavora_web.StokKarti ADD INDEX IX_StokKarti_Kod (Kod)"));
    });

    DataComponents data;
    BenchHost host;
    host.batched = batched;
    // Created before pointAtServer and the opens, on the same components and host the push will
    // use.
    ProductSync sync(data, host);
    pointAtServer(data);
    data.erp.open();
    data.web.open();

    // Two passes over the same cards: the first finds the web table empty (insert path), the
    // second finds every card there already (update path). queueAllCards fills the queue again
    // before each.
    for (const char* path : {"insert", "update"}) {
        queueAllCards(admin);
        // Loads the queued cards as the connect command does; the check below requires exactly one
        // row per card.
        data.stockCards.setText(connectStatement);
        data.stockCards.open();
        if (data.stockCards.rowCount() != cards)
            fail(QStringLiteral("qUrunKart1 holds %1 cards, not %2")
                     .arg(data.stockCards.rowCount())
                     .arg(cards));

        // The list order fixes the result: index 0 counts web statements, index 1 ERP statements,
        // as the differences below read them.
        const QList<qint64> before = admin.settledUserCommands({webUser, erpUser});
        // The client's own count of web round trips, taken as a difference so the opens before it
        // do not count.
        const quint64 requestsBefore = data.web.requestCount();
        QElapsedTimer t;
        // CPU of this thread alone, so the proxy's forwarding threads are not charged to the
        // agent.
        const double cpu0 = threadCpuSeconds();
        t.start();
        sync.dataTransfer();
        const double elapsed = seconds(t);
        const double cpu = threadCpuSeconds() - cpu0;
        const quint64 requests = data.web.requestCount() - requestsBefore;
        const QList<qint64> after = admin.settledUserCommands({webUser, erpUser});

        // The run must have done its work: every card on the web once, the queue empty.
        const qint64 webRows = admin.number(QStringLiteral("SELECT COUNT(*) FROM pavora_web.StokKarti"));
        const qint64 webCodes =
            admin.number(QStringLiteral("SELECT COUNT(DISTINCT Kod) FROM pavora_web.StokKarti"));
        const qint64 queued = admin.number(QStringLiteral("SELECT COUNT(*) FROM pavora_erp.SENK"));
        if (webRows != cards || webCodes != cards || queued != 0 || host.progress != cards)
            fail(QStringLiteral(
                     "%1 path: %2 web rows (%3 codes), %4 queued, progress %5 after pushing %6 cards")
                     .arg(QLatin1String(path))
                     .arg(webRows)
                     .arg(webCodes)
                     .arg(queued)
                     .arg(host.progress)
                     .arg(cards));

        // Keys are the path joined with the quantity, such as "insert.seconds" or
        // "update.web_statements", which addPushRows and addBatchedRows look up.
        const QByteArray key = path;
        result(key + ".seconds", elapsed);
        // Cards per second: 10,000 cards in 4 s give 2500.
        result(key + ".rate", cards / elapsed);
        // Statements counted by the server, settled before and after, so they include only what
        // the push sent.
        result(key + ".web_statements", double(after[0] - before[0]));
        result(key + ".web_requests", double(requests));
        result(key + ".erp_statements", double(after[1] - before[1]));
        result(key + ".cpu_ms_per_card", cpu * 1000 / cards);
    }

    // The read after each card's dequeue, on its own, without and with the transaction around it (its
    // ends included): what it adds to every card sent. Nothing has changed, so every read must find the
    // values sent.
    std::vector<CardValues> sent;
    // The values read back from the cards just pushed on the update path; nothing changes them
    // afterwards, so every read below must agree with them.
    for (data.stockCards.first(); !data.stockCards.eof(); data.stockCards.next())
        sent.push_back(CardValues::read(data.stockCards, host.priceList()));
    // First each read alone, then each read inside a transaction of its own that is begun and
    // committed, so the difference is what the transaction's ends add per card.
    for (const bool inTransaction : {false, true}) {
        QElapsedTimer t;
        const double cpu0 = threadCpuSeconds();
        t.start();
        for (const CardValues& card : sent) {
            // A new transaction for each card when inTransaction is set, emplaced before the read
            // and committed after it.
            std::optional<ErpTransaction> transaction;
            if (inTransaction)
                transaction.emplace(data.erp);
            // Any card reported as changed ends the run, because the measurement assumes every
            // read finds the values sent.
            if (!sync.changedSinceSent({card}, host.priceList()).empty())
                fail(QStringLiteral("the read after the dequeue found card %1 changed").arg(card.kod()));
            if (transaction)
                transaction->commit();
        }
        const QByteArray key = inTransaction ? "reread_transaction" : "reread";
        // Divided by cards, which equals the number of reads because the check above required the
        // stock cards to hold exactly that many rows.
        result(key + ".ms_per_card", seconds(t) * 1000 / cards);
        result(key + ".cpu_ms_per_card", (threadCpuSeconds() - cpu0) * 1000 / cards);
    }
    return 0;
}

// Runs `pavora_bench push ...` and collects its "key value" lines.
Results pushChild(int cards, int oneWayDelayUs, bool batched = false)
{
    // The child's standard error goes straight to ours, its standard output is kept for
    // childResults.
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QStringList args = {QStringLiteral("push"), QString::number(cards), QString::number(oneWayDelayUs)};
    if (batched)
        args << QStringLiteral("batched");
    child.start(QCoreApplication::applicationFilePath(), args);
    // Ten minutes at most; a child that times out, crashes or returns nonzero is killed and the
    // run fails, since its numbers cannot be trusted.
    if (!child.waitForFinished(600000) || child.exitStatus() != QProcess::NormalExit ||
        child.exitCode() != 0) {
        child.kill();
        child.waitForFinished(5000);
        fail(QStringLiteral("the push of %1 cards failed (see above)").arg(cards));
    }
    // The whole output is read only once the child has ended.
    return childResults(child);
}

// ---- The shop's uplink: a distant web host behind a line of limited rate

constexpr int linkCards = 100000;
// These cards are already on the web before the batched link tick, so it takes the update path for
// them and the insert path for the other 70,000.
constexpr int linkWebCards = 30000; // of them already on the web
constexpr int linkCardByCard = 500;
// Rows that are on the web before the card-by-card tick; they are not the queued cards, so the web
// table grows by the queued cards.
constexpr int linkWebRows = 30000; // the web table of the card-by-card tick
// 25 ms each way, so the line's round trip is 50 ms, the figure addLinkRows prints.
constexpr int linkOneWayUs = 25000;
// 10 Mbit/s in each direction, as 1.25e6 bytes/s shared by every connection through the link's
// proxy.
constexpr double linkBytesPerSecond = 10e6 / 8;
// Loopback runs per compression setting; their median is reported because a single run is short
// against the swings of the machine.
constexpr int linkLoopbackRuns = 5;

// The first `count` ERP cards on the web with older values: the update path for them, the insert path
// for the rest.
void putCardsOnWeb(Admin& admin, int count)
{
    // Emptied first, so the web holds exactly the first `count` cards by Kod afterwards.
    emptyWebProducts(admin);
    // Old values on purpose, so every one of these cards differs from the ERP and the update path
    // has work to do.
    admin.exec(
        QStringLiteral("INSERT INTO pavora_web.StokKarti (Kod, Aciklama, Grup, Birim, Miktar, Miktar2, "
                       "Fiyat, Fiyat2, KdvKod, KdvOran, KdvDahil, GuncellemeTarihi, B2B) "
                       "SELECT Kod, 'Eski açıklama', 'GRP01', 'ADET', 1, 0, 1, 1, 8, 20, 1, "
                       "TIMESTAMP'2024-03-01 09:00:00', b'1' FROM pavora_erp.StokKart ORDER BY Kod "
                       "LIMIT %1")
            .arg(count));
}

// One tick through the link (oneWayDelayUs > 0: a proxy of that delay each way and linkBytesPerSecond
// each way, counting bytes) or on loopback. Batched: linkCards queued, linkWebCards of them on the web,
// the push timed as ProductSync runs it. Card by card: linkCardByCard queued cards, linkWebRows other
// rows on the web, the whole change-queue tick timed (it reads the web table before the push).
int runLink(bool batched, int oneWayDelayUs, bool compressed)
{
    const quint16 serverPort = quint16(requiredEnv("PAVORA_BENCH_PORT").toUInt());
    // One line object shared by the proxy, which throttles and counts through it, and by the bytes
    // lambda below, which reads its counters.
    std::shared_ptr<LinkLine> line;
    std::optional<LatencyProxy> proxy;
    if (oneWayDelayUs > 0) {
        line = std::make_shared<LinkLine>(linkBytesPerSecond);
        // The proxy gets the line; with oneWayDelayUs of 0 there is neither, and traffic goes to
        // the server's port directly.
        proxy.emplace(serverPort, std::chrono::microseconds(oneWayDelayUs), ProxyOptions{.line = line});
    }
    qputenv("MYSQL_TCP_PORT", QByteArray::number(proxy ? proxy->port() : serverPort));

    Admin admin(requiredEnv("PAVORA_BENCH_SOCKET"));
    // The batched tick pushes linkCards (100,000), the card-by-card tick only linkCardByCard
    // (500), since each card costs round trips over the link.
    const int cards = batched ? linkCards : linkCardByCard;
    loadStockCards(admin, cards, cards);
    if (batched)
        putCardsOnWeb(admin, linkWebCards);
    else
        fillWebProducts(admin, linkWebRows);
    queueAllCards(admin);
    // The web row count before the tick, which the card-by-card check needs to know what the tick
    // should add.
    const qint64 webBefore = admin.number(QStringLiteral("SELECT COUNT(*) FROM pavora_web.StokKarti"));
    // Only through the proxy: on loopback the report has no RTT to show for this tick.
    if (proxy)
        result("rtt_ms", pingRoundTripMs());

    DataComponents data;
    BenchHost host;
    host.batched = batched;
    host.compression = compressed ? QStringLiteral("1") : QStringLiteral("0");
    // Another cap of cards per batch, to measure what the cap should be (0: the agent's own).
    host.batchCards = qEnvironmentVariableIntValue("PAVORA_BENCH_BATCH_CARDS");
    ProductSync sync(data, host);
    pointAtServer(data);
    // Replaces the login pointAtServer set with the host's, which carries the compression setting.
    data.web.setLogin(host.webLogin());
    data.erp.open();
    // Bytes carried by the line in one direction so far; without a line (loopback) it is 0, so
    // loopback runs report 0 bytes.
    const auto bytes = [&](bool up) -> double {
        return line ? double(up ? line->bytesUp() : line->bytesDown()) : 0;
    };
    double up0 = 0, down0 = 0, elapsed = 0, cpu = 0;
    QElapsedTimer t;
    // The batched tick: queued cards read and web connected before the timer, and the byte
    // counters read after the connect, so the handshake is left out of time and bytes.
    if (batched) {
        // What the tick does before the push, untimed: the queued cards read, the web connected.
        data.stockCards.setText(connectStatement);
        data.stockCards.open();
        data.web.open();
        up0 = bytes(true);
        down0 = bytes(false);
        const double cpu0 = threadCpuSeconds();
        t.start();
        sync.dataTransfer();
        elapsed = seconds(t);
        cpu = threadCpuSeconds() - cpu0;
    } else {
        const double cpu0 = threadCpuSeconds();
        t.start();
        sync.runQueueCycle();
        elapsed = seconds(t);
        cpu = threadCpuSeconds() - cpu0;
    }
    const double up = bytes(true) - up0, down = bytes(false) - down0;

    const qint64 webRows = admin.number(QStringLiteral("SELECT COUNT(*) FROM pavora_web.StokKarti"));
    const qint64 queued = admin.number(QStringLiteral("SELECT COUNT(*) FROM pavora_erp.SENK"));
    // Batched: the 30,000 cards on the web were among the queued ones, so the table ends with
    // exactly the queued cards. Card by card: the queued cards are added to the rows already
    // there, 30,000 + 500.
    const qint64 expected = batched ? cards : webBefore + cards;
    if (webRows != expected || queued != 0)
        fail(QStringLiteral("the push left %1 web rows (not %2) and %3 queued")
                 .arg(webRows)
                 .arg(expected)
                 .arg(queued));
    result("seconds", elapsed);
    result("rate", cards / elapsed);
    result("bytes_up", up);
    result("bytes_down", down);
    result("cpu_ms_per_card", cpu * 1000 / cards);
    // The total of the process, not a difference: every web request of the tick, the connect
    // included.
    result("web_requests", double(data.web.requestCount()));
    return 0;
}

// Runs `pavora_bench link ...` and collects its "key value" lines.
Results linkChild(bool batched, int oneWayDelayUs, bool compressed)
{
    // Same pattern as pushChild, with the link's own arguments and a limit of fifteen minutes per
    // child.
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("link"), batched ? QStringLiteral("batched") : QStringLiteral("cards"),
                 QString::number(oneWayDelayUs), compressed ? QStringLiteral("1") : QStringLiteral("0")});
    if (!child.waitForFinished(900000) || child.exitStatus() != QProcess::NormalExit ||
        child.exitCode() != 0) {
        child.kill();
        child.waitForFinished(5000);
        fail(QStringLiteral("the push through the link failed (see above)"));
    }
    return childResults(child);
}

// ---- The history file's cost

struct HistoryCost
{
    // One change-queue cycle over historyCards queued cards: wall and agent CPU seconds, the best run.
    double without = 0, with = 0, cpuWithout = 0, cpuWith = 0;
    // Measured after the cycles with the same History, appending historyLines entries and dividing
    // the time.
    double microsPerLine = 0; // one entry appended, alone
};

HistoryCost measureHistory(Admin& admin, const QString& folder)
{
    // Loaded once; each round below only empties the web table and queues every card again.
    loadStockCards(admin, historyCards, historyCards);
    // One History for all recorded rounds and for the per-entry timing, writing under the folder
    // the caller gives.
    History history(folder);
    std::vector<double> without, with, cpuWithout, cpuWith;
    // In the order without, with, with, without, ...: a slower moment of the shared machine, or a
    // server that slows down run after run, falls on both sides alike.
    for (int round = 0; round < 2 * historyRounds; ++round) {
        // round % 4 gives the pattern without, with, with, without: over 8 rounds, rounds 1, 2, 5
        // and 6 record, so each side gets 4 runs.
        const bool recorded = round % 4 == 1 || round % 4 == 2;
        emptyWebProducts(admin);
        queueAllCards(admin);
        // New components and host every round, so no round reuses another's connections or state.
        DataComponents data;
        BenchHost host;
        host.history = recorded ? &history : nullptr;
        ProductSync sync(data, host);
        pointAtServer(data);
        data.erp.open();
        QElapsedTimer t;
        const double cpu0 = threadCpuSeconds();
        t.start();
        // Times the whole change-queue cycle, its own web connection included, as a busy tick of
        // the agent would run it.
        sync.runQueueCycle();
        (recorded ? with : without).push_back(seconds(t));
        (recorded ? cpuWith : cpuWithout).push_back(threadCpuSeconds() - cpu0);
        say(QStringLiteral("round %1 %2: %3 s, CPU %4 s")
                .arg(round)
                .arg(recorded ? QStringLiteral("with") : QStringLiteral("without"))
                .arg(QString::number((recorded ? with : without).back(), 'f', 2),
                     QString::number((recorded ? cpuWith : cpuWithout).back(), 'f', 2)));
        // A cycle that left cards queued did not do the full work, so its times cannot be
        // compared.
        if (admin.number(QStringLiteral("SELECT COUNT(*) FROM pavora_erp.SENK")) != 0)
            fail(QStringLiteral("the cycle left cards in the queue"));
    }
    HistoryCost cost;
    // The vectors have 4 entries each, so min_element never runs on an empty range.
    cost.without = *std::min_element(without.begin(), without.end());
    cost.with = *std::min_element(with.begin(), with.end());
    cost.cpuWithout = *std::min_element(cpuWithout.begin(), cpuWithout.end());
    cost.cpuWith = *std::min_element(cpuWith.begin(), cpuWith.end());

    QElapsedTimer t;
    t.start();
    for (int i = 0; i < historyLines; ++i)
        history.record(History::Kind::Log, QStringLiteral("B2B Server Ok."));
    // Microseconds per entry: 100,000 entries in 0.5 s give 5 µs.
    cost.microsPerLine = seconds(t) * 1e6 / historyLines;
    return cost;
}

// ---- Idle ticks of the change-queue cycle

struct IdleTick
{
    // Mean statements per idle tick on each account.
    double erp = 0, web = 0;
};

IdleTick measureIdleTick(Admin& admin)
{
    // Loaded and marked but not queued: nothing waits in SENK, so the ticks below are idle.
    loadStockCards(admin, idleRssCards, idleRssCards);
    DataComponents data;
    BenchHost host;
    ProductSync sync(data, host);
    pointAtServer(data);
    // What the connect command leaves: the ERP open, the marked cards loaded; the web connection closed.
    data.erp.open();
    data.stockCards.setText(connectStatement);
    data.stockCards.open();

    // Settled counts before and after all idleTicks ticks; the difference divided by the tick
    // count gives the mean.
    const QList<qint64> before = admin.settledUserCommands({webUser, erpUser});
    for (int i = 0; i < idleTicks; ++i)
        sync.runQueueCycle();
    const QList<qint64> after = admin.settledUserCommands({webUser, erpUser});
    // An idle tick must not open the web connection nor log anything; otherwise the measurement
    // fails.
    if (data.web.isOpen() || !host.log.isEmpty())
        fail(QStringLiteral("an idle tick reached the web database or logged something"));
    // The list order was web then ERP, so after[1] feeds erp and after[0] feeds web.
    return {double(after[1] - before[1]) / idleTicks, double(after[0] - before[0]) / idleTicks};
}

// ---- A busy tick: one queued card, a large web table

struct BusyTick
{
    // Milliseconds of the tick and bytes the server sent the web account during it.
    double ms = 0, bytes = 0;
};

// Bytes the server sent to the user, from MariaDB's user statistics; COALESCE gives 0 when there
// is no row yet.
qint64 bytesSentTo(Admin& admin, const QString& user)
{
    return admin.number(
        QStringLiteral("SELECT COALESCE(SUM(BYTES_SENT), 0) FROM information_schema.USER_STATISTICS "
                       "WHERE USER = '%1'")
            .arg(user));
}

// Median of five ticks that each send one queued card, with busyTickWebRows rows in the web table.
BusyTick measureBusyTick(Admin& admin, bool batched)
{
    // One card, loaded and marked, queued again before each of the five ticks below.
    loadStockCards(admin, 1, 1);
    fillWebProducts(admin, busyTickWebRows);
    DataComponents data;
    BenchHost host;
    host.batched = batched;
    ProductSync sync(data, host);
    pointAtServer(data);
    data.erp.open();
    std::vector<double> times, bytes;
    for (int i = 0; i < 5; ++i) {
        queueAllCards(admin);
        // Waits until the web account's statements are counted, so the bytes before the tick
        // include everything up to here.
        admin.settledUserCommands({webUser});
        const qint64 before = bytesSentTo(admin, webUser);
        QElapsedTimer t;
        t.start();
        sync.runQueueCycle();
        times.push_back(seconds(t) * 1000);
        // Same wait after the tick, so the difference covers all the tick sent and received.
        admin.settledUserCommands({webUser});
        bytes.push_back(double(bytesSentTo(admin, webUser) - before));
        if (admin.number(QStringLiteral("SELECT COUNT(*) FROM pavora_erp.SENK")) != 0)
            fail(QStringLiteral("the busy tick left its card queued"));
    }
    // Median of 5: the third value after sorting, for times and bytes separately.
    return {median(times), median(bytes)};
}

// ---- Exports

// Wall-clock time and this process's CPU time: on a shared machine the second shows what the program
// itself spent, whatever else was running.
struct Timing
{
    // Seconds of each.
    double wall = 0, cpu = 0;
};

// Medians of three timed runs after one untimed run (the server's caches warm, as on a working day).
Timing timeRuns(const std::function<void()>& run)
{
    // The untimed first run warms the server's caches and leaves the output file in place; only
    // the three runs after it count.
    run();
    std::vector<double> wall, cpu;
    for (int i = 0; i < 3; ++i) {
        QElapsedTimer t;
        // CPU of the whole process, all threads included, as the export may use more than one.
        const double cpu0 = processCpuSeconds();
        t.start();
        run();
        wall.push_back(seconds(t));
        cpu.push_back(processCpuSeconds() - cpu0);
    }
    return {median(wall), median(cpu)};
}

// Reads the whole file and counts non-overlapping occurrences of `needle`; a file that cannot be
// opened fails the measurement.
qsizetype countInFile(const QString& path, const QByteArray& needle)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        fail(QStringLiteral("cannot read ") + path);
    return f.readAll().count(needle);
}

struct JsonTimes
{
    // The whole export, and its statement alone.
    Timing total, statement;
};

JsonTimes measureJsonExport(Admin& admin, const QString& dir)
{
    // Loads jsonItems items, the count the check below requires in the file.
    loadLogoItems(admin, jsonItems);
    ErpConnection erp;
    erp.setConnectionString(erpOdbcConnectionString(erpLogin()));
    erp.open();
    LineBuffer buffer;
    // Written again by every timed run; the check reads the file the last run left.
    const QString path = dir + QStringLiteral("/URUN.JSON");
    JsonTimes t;
    t.total = timeRuns([&] { exportProductJson(erp, QStringLiteral("001"), buffer, path); });
    // One "refno" key per item: a file with a different count fails the measurement.
    const qsizetype items = countInFile(path, "\"refno\":");
    if (items != jsonItems)
        fail(QStringLiteral("URUN.JSON holds %1 items, not %2").arg(items).arg(jsonItems));
    // Its statement alone: the server's work and the fetch through ODBC.
    t.statement = timeRuns([&] {
        // Opening the query runs the statement and fetches its rows, without writing any file.
        Query q(erp, QStringLiteral("qUrunJSON"));
        q.setText(productJsonStatement(QStringLiteral("001")));
        q.open();
    });
    return t;
}

Timing measureXmlExport(Admin& admin, const QString& dir)
{
    // Orders and lines loaded on the server, which the export reads through the web components.
    loadOrders(admin, xmlOrders, xmlLinesPerOrder);
    DataComponents data;
    // Only the login is set; the connection is not opened here.
    data.web.setLogin(benchWebLogin());
    BenchHost host;
    LineBuffer buffer;
    const QString path = dir + QStringLiteral("/URUN.XML");
    const Timing t =
        timeRuns([&] { exportSalesOrdersXml(data.webOrders, data.webOrderLines, buffer, host, path); });
    // One ORDER_SLIP per order and one TRANSACTION per line: 1000 orders of 3 lines must give 1000
    // and 3000.
    const qsizetype slips = countInFile(path, "<ORDER_SLIP "), lines = countInFile(path, "<TRANSACTION>");
    if (slips != xmlOrders || lines != xmlOrders * xmlLinesPerOrder)
        fail(QStringLiteral("URUN.XML holds %1 orders and %2 lines").arg(slips).arg(lines));
    return t;
}

// ---- Resident memory of the real program

// Fields of /proc/PID/status in KiB: VmRSS (resident), VmHWM (its peak), RssAnon (the program's own
// data) and RssFile (mapped files, mostly shared libraries). All 0 when the process is gone.
struct Memory
{
    // Each in KiB as read from the status file.
    qint64 rss = 0, peak = 0, anon = 0, file = 0;
};

Memory residentKiB(qint64 pid)
{
    // A process that has ended has no status file, so every field stays 0.
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    Memory m;
    if (!f.open(QIODevice::ReadOnly))
        return m;
    for (const QByteArray& line : f.readAll().split('\n')) {
        // simplified() joins the spaces: "VmRSS:    20480 kB" becomes "VmRSS: 20480 kB", and
        // parts[1] is 20480.
        const QList<QByteArray> parts = line.simplified().split(' ');
        if (parts.size() < 2)
            continue;
        const qint64 kib = parts[1].toLongLong();
        if (parts[0] == "VmRSS:")
            m.rss = kib;
        else if (parts[0] == "VmHWM:")
            m.peak = kib;
        else if (parts[0] == "RssAnon:")
            m.anon = kib;
        else if (parts[0] == "RssFile:")
            m.file = kib;
    }
    return m;
}

// Starts the built program offscreen beside a settings file that points it at the ERP database, lets it
// connect by itself (Timer2, five seconds after start) and load its marked cards, and reads its memory
// once that has settled.
Memory measureProgram(Admin& admin, int markedCards)
{
    // At least idleRssCards loaded, with only markedCards of them marked, which the program loads
    // on connect.
    loadStockCards(admin, std::max(markedCards, idleRssCards), markedCards);

    QTemporaryDir dir;
    if (!dir.isValid())
        fail(QStringLiteral("no temporary folder"));
    // A copy in a fresh temporary folder, so the settings file beside it is the only one it can
    // find.
    const QString exe = dir.filePath(QStringLiteral("Pavora"));
    if (!QFile::copy(requiredEnv("PAVORA_BENCH_EXECUTABLE"), exe))
        fail(QStringLiteral("cannot copy the Pavora executable"));
    // The settings file sits beside the executable under its name plus ".INI", written with CRLF
    // line ends.
    QFile ini(exe + QStringLiteral(".INI"));
    if (!ini.open(QIODevice::WriteOnly))
        fail(QStringLiteral("cannot write ") + ini.fileName());
    const ErpLogin erp = erpLogin();
    ini.write(
        QStringLiteral("[Ayarlar]\r\nSQLSunucu=%1\r\nSQLKull=%2\r\nSQLPass=%3\r\nSQLDB=%4\r\nQOFirma=%5\r\n"
                       "SrvName=127.0.0.1\r\nSrvUser=web\r\nSrvPass=web\r\nSrvDB=pavora_web\r\n"
                       "ListeFiyati=Fiyat2\r\n")
            .arg(erp.SQLSunucu, erp.SQLKull, erp.SQLPass, erp.SQLDB, erp.QoFirma)
            .toLatin1());
    ini.close();

    // The general log shows when the program has sent its connect statement.
    const QString logPath = requiredEnv("PAVORA_BENCH_GENERAL_LOG");
    // The log is switched on before its size is taken, and only entries past that offset are
    // searched below.
    admin.exec(QStringLiteral("SET GLOBAL general_log = ON"));
    const qint64 logOffset = QFileInfo(logPath).size();
    // Switches the general log off on every way out, failure included.
    auto logOff = qScopeGuard([&] { admin.exec(QStringLiteral("SET GLOBAL general_log = OFF")); });

    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // offscreen lets the program run with no display; XDG_RUNTIME_DIR points at the temporary
    // folder the program runs in.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.path());
    program.setProcessEnvironment(env);
    program.setWorkingDirectory(dir.path());
    // Its messages go to standard error; standard output carries only the table.
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The program's standard output is discarded so it cannot end up in the table.
    program.setStandardOutputFile(QProcess::nullDevice());
    program.start(exe, {});
    if (!program.waitForStarted(10000))
        fail(QStringLiteral("Pavora did not start: ") + program.errorString());
    const qint64 pid = program.processId();
    // Declared after logOff, so it runs first: the program is terminated, then killed if it has
    // not ended within ten seconds, before the general log is switched off.
    auto stop = qScopeGuard([&] {
        program.terminate();
        if (!program.waitForFinished(10000)) {
            program.kill();
            program.waitForFinished(5000);
        }
    });

    // One clock for the whole wait: the 120 s limit further down counts from here, the wait for
    // the connect included.
    QElapsedTimer clock;
    clock.start();
    // Opens the log afresh on each poll and starts at the saved offset, so statements from earlier
    // measurements are never found.
    const auto connected = [&] {
        QFile log(logPath);
        if (!log.open(QIODevice::ReadOnly) || !log.seek(logOffset))
            return false;
        return log.readAll().contains(connectStatement.trimmed().toUtf8());
    };
    // Polls every 100 ms until the connect statement appears, failing if the program ends or 30 s
    // pass.
    while (!connected()) {
        if (program.state() != QProcess::Running)
            fail(QStringLiteral("Pavora ended before it connected"));
        if (clock.elapsed() > 30000)
            fail(QStringLiteral("Pavora did not send its connect statement within 30 s"));
        QThread::msleep(100);
    }

    // Settled: the ERP account has no statement running, and the resident size has not moved by more
    // than 64 KiB for two seconds.
    qint64 last = -1;
    int steady = 0;
    Memory memory;
    // Eight steady samples 250 ms apart: two seconds without a change.
    while (steady < 8) {
        if (program.state() != QProcess::Running)
            fail(QStringLiteral("Pavora ended while loading its cards"));
        if (clock.elapsed() > 120000)
            fail(QStringLiteral("Pavora's memory did not settle within 120 s"));
        QThread::msleep(250);
        memory = residentKiB(pid);
        // The ERP account is busy while any of its connections runs something other than Sleep.
        const bool busy = admin.number(QStringLiteral("SELECT COUNT(*) FROM information_schema.PROCESSLIST "
                                                      "WHERE USER = 'erp' AND COMMAND <> 'Sleep'")) > 0;
        // A sample counts only if nothing runs and the resident size moved by at most 64 KiB: from
        // 20000 to 20040 KiB adds one, from 20000 to 20100 starts over at 0.
        steady = !busy && last >= 0 && std::abs(memory.rss - last) <= 64 ? steady + 1 : 0;
        last = memory.rss;
    }
    // The last sample read, once eight in a row were steady.
    return memory;
}

// ---- The report

QString machineLine()
{
    // Takes the first "model name" line of /proc/cpuinfo; without one the line says "unknown CPU".
    QString model;
    QFile cpu(QStringLiteral("/proc/cpuinfo"));
    if (cpu.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : cpu.readAll().split('\n')) {
            if (line.startsWith("model name")) {
                model = QString::fromUtf8(line.mid(line.indexOf(':') + 1)).trimmed();
                break;
            }
        }
    }
    double ramGiB = 0;
    QFile mem(QStringLiteral("/proc/meminfo"));
    if (mem.open(QIODevice::ReadOnly)) {
        // The first line of /proc/meminfo, read as "MemTotal: N kB"; N / 1024 / 1024 gives GiB, so
        // 16,314,000 kB print as 15.6.
        const QList<QByteArray> parts = mem.readLine().simplified().split(' ');
        if (parts.size() >= 2)
            ramGiB = parts[1].toDouble() / 1024 / 1024;
    }
    return QStringLiteral("Machine: %1 CPUs (nproc), %2, %3 GiB RAM")
        .arg(QThread::idealThreadCount())
        .arg(model.isEmpty() ? QStringLiteral("unknown CPU") : model)
        .arg(ramGiB, 0, 'f', 1);
}

struct Row
{
    // The four columns of the table, in order.
    QString what, measured, target, verdict;
};

// The C locale: a point as decimal separator and no group separators, whatever the machine's
// locale.
QString number(double v, int decimals)
{
    return QLocale::c().toString(v, 'f', decimals);
}

// KiB to MiB with one decimal: 20480 KiB print as 20.0.
QString mib(qint64 kib)
{
    return number(double(kib) / 1024, 1);
}

// English grouping for the counts in the row texts: 10000 prints as 10,000.
QString count(int n)
{
    return QLocale(QLocale::English).toString(n);
}

// A missed target gives "miss"; only "error" rows change the exit code in printTable.
QString verdict(bool pass)
{
    return pass ? QStringLiteral("pass") : QStringLiteral("miss");
}

// Each measurement fills its rows, or one row that says what failed.
void measure(QList<Row>& rows, const QString& what, const std::function<void()>& run)
{
    // Rows the measurement added before it failed stay in the table, followed by one error row
    // with the exception's text.
    try {
        run();
    } catch (const std::exception& e) {
        say(what + QStringLiteral(" failed: ") + QString::fromUtf8(e.what()));
        rows << Row{what, QStringLiteral("error: ") + QString::fromUtf8(e.what()), QStringLiteral("—"),
                    QStringLiteral("error")};
    }
}

// The names runAll accepts; main treats any other argument as a usage error.
const QStringList measurementNames = {
    QStringLiteral("push"),    QStringLiteral("proxy"),    QStringLiteral("batch"), QStringLiteral("busy"),
    QStringLiteral("idle"),    QStringLiteral("memory"),   QStringLiteral("json"),  QStringLiteral("xml"),
    QStringLiteral("history"), QStringLiteral("pictures"), QStringLiteral("link")};

// The row text for a measurement without a target.
const QString none = QStringLiteral("—");

// The server's version and whether InnoDB flushes its log at every commit, which changes how much
// a commit costs.
QString serverLine(Admin& admin)
{
    return QStringLiteral(
               "Server: MariaDB %1 on the same machine (ERP through ODBC, web through Connector/C); "
               "InnoDB log flushed %2")
        .arg(admin.scalar(QStringLiteral("SELECT VERSION()")),
             admin.scalar(QStringLiteral("SELECT @@innodb_flush_log_at_trx_commit")) == QLatin1String("1")
                 ? QStringLiteral("at every commit")
                 : QStringLiteral("once a second, not at every commit"));
}

// The card-by-card push on loopback or through the proxy; `r` holds the child's results when the
// caller ran it already.
void addPushRows(QList<Row>& rows, int cards, int delayUs, Results r)
{
    // An empty `r` means the caller did not run the child: this runs it on the spot.
    if (r.isEmpty()) {
        say(QStringLiteral("pushing %1 cards %2")
                .arg(cards)
                .arg(delayUs ? QStringLiteral("through the proxy") : QStringLiteral("on loopback")));
        r = pushChild(cards, delayUs);
    }
    // Looks up "path.key" in the results, 0 when missing, as QHash::value gives a default value.
    const auto value = [&](const QString& path, const char* key) {
        return r.value(path + u'.' + QLatin1String(key));
    };
    // Two decimals on loopback, where the round trip is a fraction of a millisecond, one through
    // the proxy.
    const QString rtt = number(r.value(QStringLiteral("rtt_ms")), delayUs ? 1 : 2);
    const QString where = delayUs ? QStringLiteral("web through the proxy, RTT %1 ms").arg(rtt)
                                  : QStringLiteral("loopback, RTT %1 ms").arg(rtt);
    const QStringList paths = {QStringLiteral("insert"), QStringLiteral("update")};
    for (const QString& path : paths) {
        rows << Row{QStringLiteral("Push rate, %1 path, %2 cards (%3)").arg(path, count(cards), where),
                    QStringLiteral("%1 cards/s (%2 s; agent CPU %3 ms/card)")
                        .arg(number(value(path, "rate"), 0), number(value(path, "seconds"), 1),
                             number(value(path, "cpu_ms_per_card"), 2)),
                    none, none};
    }
    // Exact: the statements counted over each run, against the cards it pushed.
    const auto perCard = [&](const char* what, const char* key, int target) {
        const qint64 insert = qint64(value(paths[0], key)), update = qint64(value(paths[1], key));
        const qint64 expected = qint64(target) * cards;
        rows << Row{QStringLiteral("%1 per card, insert / update path (%2)").arg(QLatin1String(what), where),
                    QStringLiteral("%1 / %2 (%3 / %4 for %5 cards)")
                        .arg(number(double(insert) / cards, 3), number(double(update) / cards, 3),
                             count(int(insert)), count(int(update)), count(cards)),
                    QStringLiteral("%1 / %1").arg(target), verdict(insert == expected && update == expected)};
    };
    // Web statements counted by the server, against 2 per card.
    perCard("Web round trips", "web_statements", 2);
    // The dequeue and the read after it, in one transaction: the stand-in driver switches autocommit
    // off and on again with a statement each, and the commit is a third.
    perCard("ERP statements (dequeue and read; autocommit off, commit, autocommit on)", "erp_statements", 5);
    // One row for each of the two ways runPush timed the read after the dequeue.
    for (const char* key : {"reread", "reread_transaction"}) {
        const QString k = QLatin1String(key);
        const QString what = k == QLatin1String("reread")
                                 ? QStringLiteral("Read of a card after its dequeue, alone")
                                 : QStringLiteral("Read of a card after its dequeue, with its transaction's "
                                                  "begin and commit");
        // The read's share of an update-path card: at 2000 cards/s a card takes 1000 / 2000 = 0.5
        // ms, so a read of 0.1 ms is 20 %.
        rows << Row{QStringLiteral("%1, per card (%2 cards, ERP on loopback)").arg(what, count(cards)),
                    QStringLiteral("%1 ms (agent CPU %2 ms); %3 % of an update-path card")
                        .arg(number(r.value(k + QStringLiteral(".ms_per_card")), 3),
                             number(r.value(k + QStringLiteral(".cpu_ms_per_card")), 3),
                             number(100 * r.value(k + QStringLiteral(".ms_per_card")) /
                                        (1000 / value(paths[1], "rate")),
                                    0)),
                    none, none};
    }
}

// A run of the batched push lasts about a second, less than the swings of this shared machine last:
// the loopback rows are the median of several runs, each run's rate listed beside it. `proxied` holds
// the card-by-card rates through the proxy, for the ratio.
void addBatchedRows(QList<Row>& rows, int cards, int delayUs, int runs, const Results& proxied)
{
    say(QStringLiteral("pushing %1 cards in batches %2, %3 run(s)")
            .arg(cards)
            .arg(delayUs ? QStringLiteral("through the proxy") : QStringLiteral("on loopback"))
            .arg(runs));
    // Each run is a child of its own, with its own results.
    std::vector<Results> all;
    for (int i = 0; i < runs; ++i)
        all.push_back(pushChild(cards, delayUs, true));
    const QString where = delayUs ? QStringLiteral("web through the proxy, RTT %1 ms")
                                        .arg(number(all.front().value(QStringLiteral("rtt_ms")), 1))
                                  : QStringLiteral("loopback");
    // Batches rounded up: 10,000 cards at 5000 per batch give 2, 20,000 give 4.
    const int batches = (cards + batchSize - 1) / batchSize;
    for (const QString& path : {QStringLiteral("insert"), QStringLiteral("update")}) {
        const QString rateKey = path + QStringLiteral(".rate");
        // Sorted by the rate of each path separately, so the insert row and the update row may
        // come from different runs.
        std::vector<Results> byRate = all;
        std::sort(byRate.begin(), byRate.end(),
                  [&](const Results& a, const Results& b) { return a.value(rateKey) < b.value(rateKey); });
        // The median run: with 5 runs the third by rate, with one run that run.
        const Results& r = byRate[byRate.size() / 2];
        const auto value = [&](const char* key) { return r.value(path + u'.' + QLatin1String(key)); };
        const double secs = value("seconds"), rate = value("rate");
        QString measured = QStringLiteral("%1 s, %2 cards/s (agent CPU %3 ms/card)")
                               .arg(number(secs, 2), number(rate, 0), number(value("cpu_ms_per_card"), 3));
        if (runs > 1) {
            QStringList rates;
            for (const Results& run : all)
                rates << number(run.value(rateKey), 0);
            // With several runs every rate is listed in the order the runs ran.
            measured += QStringLiteral(", median of %1 runs (%2 cards/s)").arg(runs).arg(rates.join(u", "));
        }
        // Through the proxy the target is time, at most 2 s; on loopback it is rate, at least
        // 20,000 cards/s.
        QString target = delayUs ? QStringLiteral("≤ 2 s") : QStringLiteral("≥ 20,000 cards/s");
        bool pass = delayUs ? secs <= 2.0 : rate >= 20000;
        const double perCardRate = proxied.value(path + QStringLiteral(".rate"));
        // Only through the proxy and only when the card-by-card rates exist; without "proxy" in
        // the run, `proxied` is empty, its rate 0, and the ratio is left out.
        if (delayUs && perCardRate > 0) {
            measured += QStringLiteral("; %1× the card-by-card rate (%2 cards/s)")
                            .arg(number(rate / perCardRate, 0), number(perCardRate, 1));
            target += QStringLiteral(", ≥ 100×");
            pass = pass && rate / perCardRate >= 100;
        }
        rows << Row{QStringLiteral("Batched push, %1 path, %2 cards, no index on Kod (%3)")
                        .arg(path, count(cards), where),
                    measured, target, verdict(pass)};
        // Totals of the run divided by the batches: 4 web requests over 2 batches are 2 per batch.
        const double requests = value("web_requests") / batches,
                     statements = value("web_statements") / batches, erp = value("erp_statements") / batches;
        rows << Row{
            QStringLiteral("Batched push, %1 path (%2): per batch of ≤ %3 cards, web round trips "
                           "(web statements) / ERP statements")
                .arg(path, where)
                .arg(batchSize),
            QStringLiteral("%1 (%2) / %3 over %4 batches")
                .arg(number(requests, 2), number(statements, 2), number(erp, 2))
                .arg(batches),
            QStringLiteral("≤ 3 / ≤ 2 per %1 codes + 3 (autocommit off, commit, autocommit on)")
                .arg(erpStatementCodes),
            verdict(requests <= 3 &&
                    erp <=
                        2 * ((std::min(cards, batchSize) + erpStatementCodes - 1) / erpStatementCodes) + 3)};
    }
}

void addBusyTickRows(QList<Row>& rows, Admin& admin)
{
    // Card by card first, then batched, each with its own five ticks.
    for (const bool batched : {false, true}) {
        say(QStringLiteral("busy ticks with %1 web rows, %2")
                .arg(busyTickWebRows)
                .arg(batched ? QStringLiteral("batched") : QStringLiteral("card by card")));
        const BusyTick t = measureBusyTick(admin, batched);
        rows << Row{QStringLiteral("Busy tick sending 1 queued card, %1 web rows, %2 (median of 5, "
                                   "loopback)")
                        .arg(count(busyTickWebRows),
                             batched ? QStringLiteral("batched") : QStringLiteral("card by card")),
                    QStringLiteral("%1 ms, %2 KiB received from the web server")
                        .arg(number(t.ms, 1), number(t.bytes / 1024, 1)),
                    none, none};
    }
    // Removes the 100,000 web rows so later measurements start from an empty web table.
    emptyWebProducts(admin);
}

void addIdleTickRows(QList<Row>& rows, Admin& admin)
{
    say(QStringLiteral("%1 idle ticks").arg(idleTicks));
    const IdleTick t = measureIdleTick(admin);
    // Exact comparisons, as both means come from whole statement counts divided by idleTicks.
    rows << Row{QStringLiteral("ERP statements per idle tick (mean of %1)").arg(idleTicks), number(t.erp, 2),
                QStringLiteral("2"), verdict(t.erp == 2.0)};
    rows << Row{QStringLiteral("Web statements per idle tick (mean of %1)").arg(idleTicks), number(t.web, 2),
                QStringLiteral("0"), verdict(t.web == 0.0)};
}

// Pictures uploaded over a slow line, with the agent's own number of connections and with one.
void addPictureRows(QList<Row>& rows)
{
    // Bytes as MB of 1e6 with one decimal.
    const auto mb = [](quint64 bytes) { return number(double(bytes) / 1e6, 1); };
    const auto pictureRows = [&](int files, int parallel, bool tls, bool target) {
        say(QStringLiteral("uploading %1 pictures, %2 connection(s), %3")
                .arg(files)
                .arg(parallel)
                .arg(tls ? QStringLiteral("TLS") : QStringLiteral("plain")));
        const PictureBench b =
            benchPictures(files, pictureBytes, parallel, tls, std::chrono::microseconds(pictureOneWayUs),
                          pictureLineBytesPerSecond);
        // The time the bytes alone need on the line: 1000 × 100,000 / 1.25e6 = 80 s.
        const double linkTime = files * double(pictureBytes) / pictureLineBytesPerSecond;
        const double lineSeconds = linkTime;
        const QString what =
            QStringLiteral(
                "Pictures: %1 × 100 KB over %2, line 50 ms each way and 10 Mbit/s, %3 connection(s)")
                .arg(files)
                .arg(tls ? QStringLiteral("FTP with explicit TLS") : QStringLiteral("plain FTP"))
                .arg(parallel);
        // The measured time and its ratio to the line time: 100 s against 80 s shows as 1.25 ×.
        rows << Row{what,
                    QStringLiteral("%1 s (%2 × the line's %3 s); %4 MB up, %5 MB down")
                        .arg(number(b.first.seconds, 1), number(b.first.seconds / linkTime, 2),
                             number(linkTime, 1), mb(b.first.bytesUp), mb(b.first.bytesDown)),
                    target ? QStringLiteral("≤ %1 s (1.5 × the line)").arg(number(1.5 * lineSeconds, 0))
                           : QStringLiteral("—"),
                    target ? verdict(b.first.seconds <= 1.5 * lineSeconds) : QStringLiteral("—")};
        // Only for the run with a target: a second pass with nothing changed must upload no file
        // and move no byte in either direction.
        if (target)
            rows << Row{QStringLiteral("Pictures: the next tick, nothing changed (%1 pictures)").arg(files),
                        QStringLiteral("%1 sent, %2 bytes over the line, %3 ms")
                            .arg(b.again.uploaded)
                            .arg(b.again.bytesUp + b.again.bytesDown)
                            .arg(number(b.again.seconds * 1000, 1)),
                        QStringLiteral("no transfer"),
                        verdict(b.again.uploaded == 0 && b.again.bytesUp + b.again.bytesDown == 0)};
    };
    // The agent's own number of connections, unless the run names another.
    const int connections = qEnvironmentVariableIsSet("PAVORA_BENCH_PICTURE_CONNECTIONS")
                                ? qEnvironmentVariableIntValue("PAVORA_BENCH_PICTURE_CONNECTIONS")
                                : UploadOptions{}.parallel;
    // PAVORA_BENCH_PICTURE_FILES likewise replaces pictureFiles when set.
    const int files = qEnvironmentVariableIsSet("PAVORA_BENCH_PICTURE_FILES")
                          ? qEnvironmentVariableIntValue("PAVORA_BENCH_PICTURE_FILES")
                          : pictureFiles;
    // Each run under its own measure, so the one-connection run still goes ahead when the first
    // one fails.
    measure(rows, QStringLiteral("Pictures over TLS"), [&] { pictureRows(files, connections, true, true); });
    measure(rows, QStringLiteral("Pictures, one connection"),
            [&] { pictureRows(pictureFewFiles, 1, true, false); });
}

void addMemoryRow(QList<Row>& rows, Admin& admin, int cards, double limitMiB)
{
    // The idle row passes idleRssCards with a limit of 40 MiB, the full row fullRssCards with 100
    // MiB.
    say(QStringLiteral("Pavora's memory with %1 marked cards").arg(cards));
    const Memory m = measureProgram(admin, cards);
    // The verdict compares KiB: 40 MiB allow up to 40 × 1024 = 40,960 KiB resident.
    rows << Row{QStringLiteral("Pavora resident memory, connected, %1 cards in qUrunKart1").arg(count(cards)),
                QStringLiteral("%1 MiB (own data %2 MiB, mapped files %3 MiB; peak %4 MiB)")
                    .arg(mib(m.rss), mib(m.anon), mib(m.file), mib(m.peak)),
                QStringLiteral("≤ %1 MiB").arg(limitMiB), verdict(m.rss <= qint64(limitMiB * 1024))};
}

void addLinkRows(QList<Row>& rows, Admin& admin)
{
    // Derived from the constants: 2 × 25,000 µs / 1000 = 50 ms, and 1.25e6 × 8 / 1e6 = 10 Mbit/s.
    const QString link =
        QStringLiteral("%1 ms / %2 Mbit/s").arg(2 * linkOneWayUs / 1000).arg(linkBytesPerSecond * 8 / 1e6);
    const auto mb = [](double bytes) { return number(bytes / 1e6, 2) + QStringLiteral(" MB"); };
    // Compression on first; only that run has a target, at most 10 s and 5 MB up.
    for (const bool compressed : {true, false}) {
        say(QStringLiteral("batched push of %1 cards through %2, compression %3")
                .arg(linkCards)
                .arg(link)
                .arg(compressed ? "on" : "off"));
        const Results r = linkChild(true, linkOneWayUs, compressed);
        const double secs = r.value(QStringLiteral("seconds")), up = r.value(QStringLiteral("bytes_up"));
        rows << Row{
            QStringLiteral("Batched push, %1 cards (%2 on the web) through %3 (RTT %4 ms), compression %5")
                .arg(count(linkCards), count(linkWebCards), link,
                     number(r.value(QStringLiteral("rtt_ms")), 1),
                     compressed ? QStringLiteral("on") : QStringLiteral("off")),
            QStringLiteral("%1 s, %2 cards/s; %3 up, %4 down (agent CPU %5 ms/card)")
                .arg(number(secs, 2), number(r.value(QStringLiteral("rate")), 0), mb(up),
                     mb(r.value(QStringLiteral("bytes_down"))),
                     number(r.value(QStringLiteral("cpu_ms_per_card")), 3)),
            compressed ? QStringLiteral("≤ 10 s, ≤ 5 MB up") : QStringLiteral("—"),
            compressed ? verdict(secs <= 10 && up <= 5e6) : QStringLiteral("—")};
    }
    say(QStringLiteral("card by card, %1 cards through %2").arg(linkCardByCard).arg(link));
    // The card-by-card tick through the link, with compression on, reported without a target.
    const Results c = linkChild(false, linkOneWayUs, true);
    rows << Row{QStringLiteral("Card by card, busy tick of %1 queued cards, %2 web rows, through %3 "
                               "(RTT %4 ms), compression on")
                    .arg(count(linkCardByCard), count(linkWebRows), link,
                         number(c.value(QStringLiteral("rtt_ms")), 1)),
                QStringLiteral("%1 cards/s (%2 s); %3 up, %4 down in the tick")
                    .arg(number(c.value(QStringLiteral("rate")), 1),
                         number(c.value(QStringLiteral("seconds")), 1),
                         mb(c.value(QStringLiteral("bytes_up"))), mb(c.value(QStringLiteral("bytes_down")))),
                none, none};
    // On loopback, where bytes are not counted, only the rates matter; only the uncompressed
    // median has the 20,000 cards/s target.
    for (const bool compressed : {false, true}) {
        say(QStringLiteral("batched push of %1 cards on loopback, compression %2, %3 runs")
                .arg(linkCards)
                .arg(compressed ? "on" : "off")
                .arg(linkLoopbackRuns));
        std::vector<double> rates, cpus;
        QStringList each;
        for (int i = 0; i < linkLoopbackRuns; ++i) {
            const Results r = linkChild(true, 0, compressed);
            rates.push_back(r.value(QStringLiteral("rate")));
            cpus.push_back(r.value(QStringLiteral("cpu_ms_per_card")));
            each << number(rates.back(), 0);
        }
        const double rate = median(rates);
        rows << Row{QStringLiteral("Batched push, %1 cards (%2 on the web), loopback, compression %3")
                        .arg(count(linkCards), count(linkWebCards),
                             compressed ? QStringLiteral("on") : QStringLiteral("off")),
                    QStringLiteral("%1 cards/s, median of %2 runs (%3; agent CPU %4 ms/card)")
                        .arg(number(rate, 0))
                        .arg(linkLoopbackRuns)
                        .arg(each.join(QStringLiteral(", ")), number(median(cpus), 3)),
                    compressed ? none : QStringLiteral("≥ 20,000 cards/s"),
                    compressed ? none : verdict(rate >= 20000)};
    }
    // Removes the web rows the link ticks left behind.
    emptyWebProducts(admin);
}

void addJsonRow(QList<Row>& rows, Admin& admin, const QTemporaryDir& out)
{
    say(QStringLiteral("JSON export of %1 items").arg(jsonItems));
    // Writes URUN.JSON into the run's temporary folder.
    const JsonTimes t = measureJsonExport(admin, out.path());
    rows << Row{QStringLiteral("JSON export of 100,000 items (median of 3)"),
                QStringLiteral("%1 s (CPU %2 s; its statement alone %3 s, CPU %4 s)")
                    .arg(number(t.total.wall, 2), number(t.total.cpu, 2), number(t.statement.wall, 2),
                         number(t.statement.cpu, 2)),
                QStringLiteral("≤ 2 s"), verdict(t.total.wall <= 2.0)};
}

void addXmlRow(QList<Row>& rows, Admin& admin, const QTemporaryDir& out)
{
    say(QStringLiteral("XML export of %1 orders").arg(xmlOrders));
    // Writes URUN.XML into the same folder.
    const Timing t = measureXmlExport(admin, out.path());
    rows << Row{QStringLiteral("XML export of 1,000 orders of 3 lines (median of 3, loopback)"),
                QStringLiteral("%1 s (CPU %2 s)").arg(number(t.wall, 2), number(t.cpu, 2)), none, none};
}

void addHistoryRows(QList<Row>& rows, Admin& admin, const QTemporaryDir& out)
{
    say(QStringLiteral("change-queue cycle of %1 cards without and with the history file").arg(historyCards));
    // The history goes to a Log folder inside the run's temporary folder, gone when the run ends.
    const HistoryCost c = measureHistory(admin, out.filePath(QStringLiteral("Log")));
    rows << Row{
        QStringLiteral("Change-queue cycle of %1 cards (push), without / with the history file "
                       "(best of %2 each, loopback)")
            .arg(count(historyCards))
            .arg(historyRounds),
        QStringLiteral("%1 s / %2 s (agent CPU %3 s / %4 s)")
            .arg(number(c.without, 2), number(c.with, 2), number(c.cpuWithout, 2), number(c.cpuWith, 2)),
        none, none};
    rows << Row{
        QStringLiteral("History file, one entry appended and flushed (%1 entries)").arg(count(historyLines)),
        QStringLiteral("%1 µs").arg(number(c.microsPerLine, 1)), none, none};
}

// Prints the table; 0 unless a measurement failed.
int printTable(const QList<Row>& rows, const QString& server)
{
    // The local date and time, with the time zone's abbreviation.
    std::printf("Pavora benchmark, %s\n",
                qPrintable(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss t"))));
    std::printf("%s\n", qPrintable(machineLine()));
    std::printf("%s\n\n", qPrintable(server));
    std::printf("| What | Measured | Target | Result |\n|---|---|---|---|\n");
    bool allPass = true;
    for (const Row& r : std::as_const(rows)) {
        std::printf("| %s | %s | %s | %s |\n", qPrintable(r.what), qPrintable(r.measured),
                    qPrintable(r.target), qPrintable(r.verdict));
        // Only error rows fail the run; a missed target prints "miss" but still ends with 0.
        allPass = allPass && r.verdict != QLatin1String("error");
    }
    std::fflush(stdout);
    return allPass ? 0 : 1;
}

int runAll(const QStringList& only)
{
    // With no names given, every measurement runs.
    const auto wanted = [&](const char* name) {
        return only.isEmpty() || only.contains(QLatin1String(name));
    };
    Admin admin(requiredEnv("PAVORA_BENCH_SOCKET"));
    // Read once at the start, so the table names the server the measurements ran against.
    const QString server = serverLine(admin);
    // One temporary folder for all exports and the history file.
    QTemporaryDir out;
    QList<Row> rows;

    if (wanted("push"))
        measure(rows, QStringLiteral("Push on loopback"), [&] { addPushRows(rows, loopbackCards, 0, {}); });
    // Filled by the proxy measurement and read by the batched rows; its order in this function
    // matters, as the batched rows need it already filled.
    Results proxied;
    if (wanted("proxy"))
        measure(rows, QStringLiteral("Push through the proxy"), [&] {
            say(QStringLiteral("pushing %1 cards through the proxy").arg(proxiedCards));
            proxied = pushChild(proxiedCards, proxyOneWayUs);
            addPushRows(rows, proxiedCards, proxyOneWayUs, proxied);
        });
    if (wanted("batch")) {
        // One run through the proxy, five on loopback, each row using the median run.
        measure(rows, QStringLiteral("Batched push through the proxy"),
                [&] { addBatchedRows(rows, batchedProxiedCards, proxyOneWayUs, 1, proxied); });
        measure(rows, QStringLiteral("Batched push on loopback"),
                [&] { addBatchedRows(rows, batchedLoopbackCards, 0, 5, proxied); });
    }
    if (wanted("busy"))
        measure(rows, QStringLiteral("Busy tick"), [&] { addBusyTickRows(rows, admin); });
    if (wanted("idle"))
        measure(rows, QStringLiteral("Idle tick"), [&] { addIdleTickRows(rows, admin); });
    if (wanted("memory")) {
        measure(rows, QStringLiteral("Pavora resident memory, idle"),
                [&] { addMemoryRow(rows, admin, idleRssCards, 40); });
        measure(rows, QStringLiteral("Pavora resident memory, 100,000 cards"),
                [&] { addMemoryRow(rows, admin, fullRssCards, 100); });
    }
    if (wanted("pictures"))
        addPictureRows(rows);
    if (wanted("json"))
        measure(rows, QStringLiteral("JSON export"), [&] { addJsonRow(rows, admin, out); });
    if (wanted("xml"))
        measure(rows, QStringLiteral("XML export"), [&] { addXmlRow(rows, admin, out); });
    if (wanted("history"))
        measure(rows, QStringLiteral("History file"), [&] { addHistoryRows(rows, admin, out); });
    if (wanted("link"))
        measure(rows, QStringLiteral("The shop's uplink"), [&] { addLinkRows(rows, admin); });
    // The table is printed even when measurements failed; its return value becomes the exit code.
    return printTable(rows, server);
}

} // namespace

} // namespace pavora::bench

int main(int argc, char** argv)
{
    // Needed for applicationFilePath, which the child runs start this same program with.
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    try {
        // The link child takes exactly three arguments after "link": the mode, the one-way delay
        // in µs and "1" for compression.
        if (args.size() == 4 && args[0] == QLatin1String("link"))
            return pavora::bench::runLink(args[1] == QLatin1String("batched"), args[2].toInt(),
                                          args[3] == QLatin1String("1"));
        // The push child takes a card count and a delay, and "batched" as an optional fourth
        // argument.
        if ((args.size() == 3 || args.size() == 4) && args[0] == QLatin1String("push"))
            return pavora::bench::runPush(args[1].toInt(), args[2].toInt(),
                                          args.value(3) == QLatin1String("batched"));
        // Every argument must be a known measurement name; no argument at all counts as known and
        // runs everything.
        bool known = true;
        for (const QString& a : args)
            known = known && pavora::bench::measurementNames.contains(a);
        if (known)
            return pavora::bench::runAll(args);
        std::fprintf(
            stderr,
            "usage: pavora_bench [%s]...\n       pavora_bench push CARDS ONE_WAY_DELAY_US [batched]\n",
            qPrintable(pavora::bench::measurementNames.join(u'|')));
        // Exit code 2 for a usage error, apart from 1 for a failure.
        return 2;
    } catch (const std::exception& e) {
        // A failure outside measure, such as in a child run or a missing variable, ends the
        // process with 1.
        std::fprintf(stderr, "bench: %s\n", e.what());
        return 1;
    }
}
