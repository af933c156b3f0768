#pragma once

// The product synchronisation without widgets: a recording stand-in for the main window, a controllable
// tick source, and stock cards in the ERP test database. Header-only: used by the tests that link the
// sync library.

#include "errortext.h"
#include "productsync.h"
#include "pumpclock.h"
#include "testsupport.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace pavora::test {

// The main window as the sync code sees it: every channel records what it was given, in order.
class RecordingHost : public SyncHost
{
public:
    // Widget state.
    QString caption = QStringLiteral("Başlat");
    QString priceListText = QStringLiteral("Fiyat2");
    bool batched = false; // Settings.TopluGonderim
    int batchCards = 0;   // PushSettings::batchCards
    QString firmText = QStringLiteral("1");
    WebLogin login{.SrvName = QStringLiteral("localhost"),
                   .SrvUser = QStringLiteral("web"),
                   .SrvPass = QStringLiteral("web"),
                   .SrvDB = QStringLiteral("pavora_web")};
    QString label = QStringLiteral("-");
    QStringList log; // in the order added; the log list shows it newest first
    QString status;
    QString balloon;
    int balloonRequests = 0;
    int progressMax = 100;
    QList<int> progressPositions;
    bool busy = false;
    bool autoSync = false;

    QStringList trace;  // every call in order: "caption Durdur", "busy 1", "log ...", "pump", ...
    QStringList errors; // error-box texts of handlers that ran inside the pump
    int pumps = 0;
    // Runs inside processEvents with the pump's 1-based number: events that fall due during a run.
    std::function<void(int pump)> onPump;
    std::function<void(int position)> onProgress;

    // The log list as shown, newest line at the top.
    QStringList logTopDown() const
    {
        QStringList out(log.crbegin(), log.crend());
        return out;
    }

    // A handler run from the event loop: its error goes to a box, never further.
    void handle(const std::function<void()>& handler)
    {
        try {
            handler();
        } catch (const std::exception& e) {
            errors << errorBoxText(e);
        }
    }

    void addLog(const QString& line) override
    {
        log << line;
        trace << QStringLiteral("log ") + line;
    }
    void setStatus(const QString& text) override
    {
        status = text;
        trace << QStringLiteral("status ") + text;
    }
    void setBalloonText(const QString& text) override
    {
        balloon = text;
        trace << QStringLiteral("balloon ") + text;
    }
    void requestBalloon() override
    {
        ++balloonRequests;
        trace << QStringLiteral("request balloon");
    }
    void setProgressMax(int maximum) override
    {
        progressMax = maximum;
        trace << QStringLiteral("progress max %1").arg(maximum);
    }
    void setProgressPosition(int position) override
    {
        progressPositions << position;
        if (onProgress)
            onProgress(position);
    }
    void setBusy(bool running) override
    {
        busy = running;
        trace << QStringLiteral("busy %1").arg(running);
    }
    void setAutoSync(bool running) override { autoSync = running; }

    void setRunCaption(const QString& text) override
    {
        caption = text;
        trace << QStringLiteral("caption ") + text;
    }
    PushSettings pushSettings() const override
    {
        return {.priceList = priceListText, .batched = batched, .batchCards = batchCards};
    }
    QString firmNumber() const override { return firmText; }
    WebLogin webLogin() const override { return login; }
    void setQueueCount(const QString& text) override
    {
        label = text;
        trace << QStringLiteral("label ") + text;
    }
    void processEvents() override
    {
        ++pumps;
        trace << QStringLiteral("pump");
        if (onPump)
            onPump(pumps);
    }
};

// The tick count the push reads, set by the test. By default every read advances it by a second, so
// every iteration of a run pumps.
struct FakeClock
{
    quint32 now = 1000;
    quint32 stepPerRead = 1000;

    FakeClock()
    {
        pumpclock::setTickSource([this] { return now += stepPerRead; });
        pumpclock::setDeadline(0);
    }
    ~FakeClock() { pumpclock::setTickSource({}); }
    FakeClock(const FakeClock&) = delete;
    FakeClock& operator=(const FakeClock&) = delete;
};

// The text of the error a command raises; empty when it raises none.
inline QString errorOf(const std::function<void()>& command)
{
    try {
        command();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return QString();
}

inline ErpLogin testErpLogin()
{
    return ErpLogin{.SQLSunucu = erpDsn(),
                    .SQLKull = QStringLiteral("erp"),
                    .SQLPass = QStringLiteral("erp"),
                    .SQLDB = erpDatabase(),
                    .QoFirma = QStringLiteral("1")};
}

// Fresh databases and the objects of one main window: the ERP through the program's own mapping, the
// web connection on the test account (a cycle applies the host's web login anyway).
struct SyncEnv
{
    FakeClock clock;
    DataComponents data;
    RecordingHost host;
    ProductSync sync{data, host};
    int cardMoves = 0;

    SyncEnv()
    {
        resetErp();
        resetWeb();
        data.erp.setConnectionString(erpOdbcConnectionString(testErpLogin()));
        data.web.setLogin({.SrvName = QStringLiteral("localhost"),
                           .SrvUser = QStringLiteral("web"),
                           .SrvPass = QStringLiteral("web"),
                           .SrvDB = webDatabase()});
        data.stockCards.setAfterMove([this] { ++cardMoves; });
    }

    // What the connect command leaves behind: the stock cards marked Islemli, on the first row.
    void openMarkedCards()
    {
        data.stockCards.setText(QStringLiteral("SELECT * FROM VStokKart WHERE Islemli=1 "));
        data.stockCards.open();
    }
};

// A stock card with distinct, exactly representable values derived from its number.
struct Card
{
    QString kod;
    QString aciklama;
    QString birim = QStringLiteral("AD");
    double kdv = 18;
    QString ozelKod;
    int kdvKod = 8;
    double fiyat1 = 0, fiyat2 = 0, fiyat3 = 0;
    double miktar = 0;
    QString ozelKod2, ozelKod3, ozelKod4, ozelKod5;
    bool islemli = true;
    bool kdvDahil = false;

    static Card numbered(int i, const QString& prefix = QStringLiteral("K"))
    {
        Card c;
        c.kod = prefix + QString::number(i).rightJustified(4, u'0');
        c.aciklama = QStringLiteral("Çay bardağı ığdır %1").arg(i);
        c.ozelKod = QStringLiteral("G%1").arg(i % 7);
        c.kdvKod = i % 5;
        c.fiyat1 = 10 + i + 0.25;
        c.fiyat2 = 20 + i + 0.5;
        c.fiyat3 = 30 + i + 0.75;
        c.miktar = i * 1.5;
        c.ozelKod2 = QStringLiteral("ş2-%1").arg(i);
        c.ozelKod3 = QStringLiteral("ş3-%1").arg(i);
        c.ozelKod4 = QStringLiteral("ş4-%1").arg(i);
        c.ozelKod5 = QStringLiteral("ş5-%1").arg(i);
        return c;
    }

    // The web row's written columns in the server's text form, as webRows() reads them.
    QStringList webValues(const QString& priceColumn = QStringLiteral("Fiyat2")) const
    {
        const double fiyat = priceColumn == QLatin1String("Fiyat1")   ? fiyat1
                             : priceColumn == QLatin1String("Fiyat3") ? fiyat3
                                                                      : fiyat2;
        return {kod,
                aciklama,
                ozelKod,
                birim,
                QString::number(miktar),
                QStringLiteral("0"),
                QString::number(fiyat),
                QString::number(fiyat3),
                QString::number(kdvKod),
                QString::number(kdv),
                QStringLiteral("1"),
                ozelKod2,
                ozelKod3,
                ozelKod4,
                ozelKod5,
                islemli ? QStringLiteral("1") : QStringLiteral("0")};
    }
};

// The written web columns except the time stamp, in webValues() order.
inline const char* const webColumns =
    "Kod,Aciklama,Grup,Birim,Miktar,Miktar2,Fiyat,Fiyat2,KdvKod,KdvOran,KdvDahil,OzelKod1,OzelKod2,"
    "OzelKod3,OzelKod4,B2B";

// The INSERT that adds the cards to the ERP's StokKart.
inline QString insertCardsText(const QList<Card>& cards)
{
    QStringList values;
    for (const Card& c : cards) {
        values << QStringLiteral("(%1,%2,%3,%4,%5,%6,%7,%8,%9,%10,%11,%12,%13,%14,%15,%16)")
                      .arg(quote(c.kod), quote(c.aciklama), quote(c.birim), QString::number(c.kdv),
                           quote(c.ozelKod), QString::number(c.kdvKod), QString::number(c.fiyat1),
                           QString::number(c.fiyat2), QString::number(c.fiyat3))
                      .arg(QString::number(c.miktar), quote(c.ozelKod2), quote(c.ozelKod3), quote(c.ozelKod4),
                           quote(c.ozelKod5), c.islemli ? QStringLiteral("1") : QStringLiteral("0"),
                           c.kdvDahil ? QStringLiteral("1") : QStringLiteral("0"));
    }
    return QStringLiteral("INSERT INTO StokKart (Kod,Aciklama,Birim,Kdv,OzelKod,KdvKod,Fiyat1,Fiyat2,Fiyat3,"
                          "Miktar,OzelKod2,OzelKod3,OzelKod4,OzelKod5,Islemli,KdvDahil) VALUES ") +
           values.join(u',');
}

inline void addCards(const QList<Card>& cards)
{
    if (!cards.isEmpty())
        exec(erpDatabase(), insertCardsText(cards));
}

inline QList<Card> numberedCards(int count, const QString& prefix = QStringLiteral("K"))
{
    QList<Card> cards;
    for (int i = 1; i <= count; ++i)
        cards << Card::numbered(i, prefix);
    return cards;
}

// Queue rows naming the codes; a null QString adds a row without a code.
inline void enqueue(const QStringList& codes)
{
    QStringList values;
    for (const QString& code : codes)
        values << QStringLiteral("(%1)").arg(code.isNull() ? QStringLiteral("NULL") : quote(code));
    exec(erpDatabase(), QStringLiteral("INSERT INTO SENK (ALAN_ID) VALUES ") + values.join(u','));
}

inline QStringList codes(const QList<Card>& cards)
{
    QStringList out;
    for (const Card& c : cards)
        out << c.kod;
    return out;
}

// The queue's codes, sorted, one entry per row; a row without a code reads as "<null>".
inline QStringList queuedCodes()
{
    QStringList out;
    for (const QStringList& row :
         rows(erpDatabase(), QStringLiteral("SELECT ALAN_ID FROM SENK ORDER BY ALAN_ID, Id")))
        out << (row.first().isNull() ? QStringLiteral("<null>") : row.first());
    return out;
}

// The web rows of a code, written columns only, in webValues() order.
inline QList<QStringList> webRows(const QString& kod)
{
    return rows(webDatabase(), QStringLiteral("SELECT %1 FROM StokKarti WHERE Kod=%2 ORDER BY Id")
                                   .arg(QLatin1String(webColumns), quote(kod)));
}

inline QStringList webCodes()
{
    QStringList out;
    for (const QStringList& row :
         rows(webDatabase(), QStringLiteral("SELECT Kod FROM StokKarti ORDER BY Kod")))
        out << row.first();
    return out;
}

// The statements a user's connections ran from fromOffset on, as the server logged them (without
// trailing blanks and semicolons): a prepared statement counts once, at its execution, and the session
// settings a driver sends on connecting are left out.
inline QStringList executedStatements(const QString& user, qint64 fromOffset)
{
    QStringList out;
    for (const LogEntry& e : generalLogEntries(fromOffset)) {
        if (e.user == user &&
            (e.command == QLatin1String("Query") || e.command == QLatin1String("Execute")) &&
            !e.text.startsWith(QLatin1String("SET ")))
            out << e.text;
    }
    return out;
}

} // namespace pavora::test
