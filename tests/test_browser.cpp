/*
 * Tests the stock card browser window against the private test server. Each test resets the ERP
 * database, builds fresh DataComponents whose ERP connection logs in as erp through the ODBC data
 * source, and builds a TUrunler1 over the stock card query, with the row-change handler bound to
 * four ERP queries. The tests drive the window with simulated clicks and keys, then check the
 * grid, the status bar panels, the error texts gathered by the ErrorBox handler and the statements
 * the general log recorded for erp. initTestCase must install the handler before any test, and
 * cleanupTestCase removes it again.
 */
#include "datacomponents.h"
#include "errorbox.h"
#include "stockcardgridmodel.h"
#include "stockcardsearch.h"
#include "testsupport.h"
#include "urunler1.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <memory>

using namespace pavora;

namespace {

// Serves as both user name and password in init, and as the user that log entries are filtered by.
const QString erpUser = QStringLiteral("erp");

// A null QString becomes SQL NULL. Anything else, including an empty but non-null string, becomes
// a quoted literal escaped by the admin connection.
QString sqlValue(const QString& text)
{
    return text.isNull() ? QStringLiteral("NULL") : test::quote(text);
}

// Replaces the stock cards with these (code, description) pairs; a null QString is NULL.
void putCards(const QList<std::pair<QString, QString>>& cards)
{
    // Deleting first leaves exactly the given cards in the table. With an empty list the table
    // ends up empty and no INSERT is sent, since an INSERT with no VALUES rows is not valid SQL.
    test::exec(test::erpDatabase(), QStringLiteral("DELETE FROM StokKart"));
    QStringList values;
    // Each card gets Islemli b'1', so the tests' "WHERE Islemli=1" statements see every card put
    // here.
    for (const auto& [kod, aciklama] : cards)
        values << QStringLiteral("(%1, %2, b'1')").arg(sqlValue(kod), sqlValue(aciklama));
    if (!values.isEmpty())
        test::exec(test::erpDatabase(),
                   QStringLiteral("INSERT INTO StokKart (Kod, Aciklama, Islemli) VALUES ") +
                       values.join(u','));
}

// What a search finds, by description (by code where the description is NULL).
const QList<std::pair<QString, QString>> searchCards = {
    {QStringLiteral("12AB"), QStringLiteral("Vida")},
    {QStringLiteral("A12"), QStringLiteral("Somun")},
    {QStringLiteral("X1"), QStringLiteral("Kablo 12 m")},
    {QStringLiteral("X2"), QStringLiteral("Boru")},
    {QString(), QString()},
    {QStringLiteral("Q'1"), QStringLiteral("Yüzde 50% indirim")},
    {QStringLiteral("K_9"), QStringLiteral("Alt_çizgi")},
    {QStringLiteral("K19"), QStringLiteral("Tutamak")},
    {QString(), QStringLiteral("Anahtar 12")},
    {QStringLiteral("129"), QString()},
};

} // namespace

// Each test slot runs between init and cleanup, so m_data and m_window are null outside a test.
class TestBrowser : public QObject
{
    Q_OBJECT

    std::unique_ptr<DataComponents> m_data;
    // Built over query() in init and destroyed in cleanup before m_data, the components that own
    // that query.
    std::unique_ptr<TUrunler1> m_window;
    // Texts the ErrorBox handler received during the current test; init clears it, and the tests
    // expect it empty unless they provoke a failure.
    QStringList m_errors;

    Query& query() const { return m_data->stockCards; }
    // From the tests, panel 0 holds the "Kayıt:" label and panel 1 the current/count row
    // indicator.
    QString panel(int i) const { return m_window->StatusBar1Panel(i)->text(); }

    // The grid's rows, each by its description, or its code where that is empty.
    QStringList gridLabels() const
    {
        // Column 0 is Kod and column 1 the description (Açıklama), as gridColumns checks.
        const QAbstractItemModel* m = m_window->DBGrid1->model();
        QStringList labels;
        for (int r = 0; r < m->rowCount(); ++r) {
            const QString aciklama = m->index(r, 1).data().toString();
            labels << (aciklama.isEmpty() ? m->index(r, 0).data().toString() : aciklama);
        }
        // Sorted because the search statement has no ORDER BY, so the server's row order is not
        // fixed. Callers sort the expected list the same way.
        labels.sort();
        return labels;
    }

    // Follows the user's path: text into the search box, then a click on the Ara button. Enter
    // alone does not search, as nothingSearches shows.
    void search(const QString& text)
    {
        m_window->Edit1->setText(text);
        QTest::mouseClick(m_window->SpeedButton3, Qt::LeftButton);
    }

    void showWindow()
    {
        m_window->show();
        // The row indicator only changes while the window shows, so tests wait until it is exposed
        // before counting on it.
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Records only the message text and ignores the first argument. The lambda captures this,
        // which is why cleanupTestCase clears the handler.
        ErrorBox::setHandler([this](const QString&, const QString& text) { m_errors << text; });
    }

    void init()
    {
        // The reset runs before the components are built, so each test starts from the fixture's
        // tables.
        test::resetErp();
        m_errors.clear();
        m_data = std::make_unique<DataComponents>();
        m_data->erp.setConnectionString(erpOdbcConnectionString(ErpLogin{.SQLSunucu = test::erpDsn(),
                                                                         .SQLKull = erpUser,
                                                                         .SQLPass = erpUser,
                                                                         .SQLDB = test::erpDatabase(),
                                                                         .QoFirma = QStringLiteral("1")}));
        // The window shows the stock card query and no other.
        m_window = std::make_unique<TUrunler1>(query());
        // The main window's row-change handler, as bound to the four ERP queries.
        for (Query* q : {&m_data->stockCards, &m_data->queueScan, &m_data->dequeue, &m_data->erpGroups})
            q->setAfterMove([this] { m_window->updateRowIndicator(); });
    }

    void cleanup()
    {
        // The window goes first, before the DataComponents whose query it was built on.
        m_window.reset();
        m_data.reset();
    }

    void cleanupTestCase() { ErrorBox::setHandler({}); }

    // Numeric cells whatever text the driver gives, in the user's number format.
    void gridNumbers_data()
    {
        // The raw text as the ODBC driver may deliver it, before the grid formats it.
        QTest::addColumn<QByteArray>("driver");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("shown");
        QTest::newRow("leading point, trailing zeros") << QByteArray(".5000") << "tr_TR"
                                                       << "0,5";
        // "1.3999999999999999" has 17 significant digits and is shown as "1,4", so the noise past
        // 15 digits is dropped.
        QTest::newRow("binary noise beyond 15 digits") << QByteArray("1.3999999999999999") << "tr_TR"
                                                       << "1,4";
        QTest::newRow("whole number with zeros") << QByteArray("18.000") << "tr_TR"
                                                 << "18";
        QTest::newRow("large exponent") << QByteArray("1e+020") << "C"
                                        << "1e+20";
        QTest::newRow("no digit groups") << QByteArray("1234567.25") << "tr_TR"
                                         << "1234567,25";
        // Negative zero loses its sign: "-0.0" is shown as "0".
        QTest::newRow("negative zero") << QByteArray("-0.0") << "C"
                                       << "0";
        QTest::newRow("English separators") << QByteArray("-2.50") << "en_US"
                                            << "-2.5";
        // Text that does not parse as a number is shown unchanged.
        QTest::newRow("no number: as it is") << QByteArray("n/a") << "tr_TR"
                                             << "n/a";
    }
    void gridNumbers()
    {
        QFETCH(QByteArray, driver);
        QFETCH(QString, locale);
        QFETCH(QString, shown);
        // Calls the formatting function directly, without the database or the window.
        QCOMPARE(gridNumberText(driver, QLocale(locale)), shown);
    }

    void search_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("found");
        // Nine labels: every search card except the one whose code and description are both NULL.
        const QStringList all = {"129",   "Alt_çizgi", "Anahtar 12",        "Boru", "Kablo 12 m",
                                 "Somun", "Tutamak",   "Yüzde 50% indirim", "Vida"};
        // For "12": Vida (code 12AB), 129 (code, NULL description), Anahtar 12 and Kablo 12 m
        // (descriptions). A12 contains 12 but does not begin with it, so Somun stays out.
        QTest::newRow("description contains, code begins with")
            << "12" << QStringList{"129", "Anahtar 12", "Kablo 12 m", "Vida"};
        QTest::newRow("empty: every row with a code or a description") << "" << all;
        QTest::newRow("percent is a wildcard") << "V%a" << QStringList{"Vida"};
        QTest::newRow("literal percent matches too") << "50%" << QStringList{"Yüzde 50% indirim"};
        // "_1" is any one character followed by 1. Codes A12, K19 and X1 begin with it, and
        // "Anahtar 12" contains " 1", giving Somun, Tutamak, Kablo 12 m and Anahtar 12. 12AB and
        // 129 have 2 as their second character.
        QTest::newRow("underscore is a wildcard")
            << "_1" << QStringList{"Anahtar 12", "Kablo 12 m", "Somun", "Tutamak"};
        QTest::newRow("quote is an ordinary character") << "Q'" << QStringList{"Yüzde 50% indirim"};
        // Both rows find nothing, and search() then checks that the table still holds all ten
        // cards.
        QTest::newRow("quoted condition stays text") << "' OR '1'='1" << QStringList{};
        QTest::newRow("second statement stays text") << "x'; DELETE FROM StokKart; -- " << QStringList{};
        QTest::newRow("Turkish letters") << "çiz" << QStringList{"Alt_çizgi"};
        QTest::newRow("nothing matches") << "zzz" << QStringList{};
    }

    // The search finds what the description/code patterns match, and sends exactly one statement.
    void search()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, found);
        putCards(searchCards);
        // The first search opens the connection, so its login statements happen before logStart
        // below.
        search(QStringLiteral("connect first")); // the connect's own statements stay out of the log below
        // A marker text, so the check at the end can tell whether the indicator was written at
        // all.
        m_window->StatusBar1Panel(1)->setText(QStringLiteral("before"));
        showWindow();

        // The offset is taken after the connect, so only the entries of this one search are read.
        const qint64 logStart = test::generalLogSize();
        search(text);

        QCOMPARE(m_errors, QStringList());
        QVERIFY(query().isOpen());
        QCOMPARE(query().text(), stockCardSearchStatement());
        std::sort(found.begin(), found.end());
        QCOMPARE(gridLabels(), found);
        QCOMPARE(query().rowCount(), found.size());
        // The text reached the server only as parameter values of the one prepared statement.
        QStringList sent;
        // "Close stmt" entries are skipped. Execute texts are cut at " WHERE ", because the logged
        // Execute carries the bound values, which change per row.
        for (const test::LogEntry& e : test::generalLogEntries(logStart))
            if (e.user == erpUser && e.command != QStringLiteral("Close stmt"))
                sent << e.command + u' ' +
                            (e.command == QStringLiteral("Execute")
                                 ? e.text.section(QStringLiteral(" WHERE "), 0, 0) // values vary
                                 : e.text);
        // Exactly one Prepare and one Execute, and the prepared SQL holds only placeholders, so
        // the search text never became part of the statement.
        QCOMPARE(sent, (QStringList{"Prepare SELECT * FROM StokKart WHERE Aciklama LIKE ? OR Kod LIKE ?",
                                    "Execute SELECT * FROM StokKart"}));
        // Still ten rows, so neither the quote row nor the "DELETE" row changed the table.
        QCOMPARE(test::scalar(test::erpDatabase(), QStringLiteral("SELECT COUNT(*) FROM StokKart")),
                 QString::number(searchCards.size()));
        // The grid starts at the first row found; an empty result leaves the indicator alone.
        QCOMPARE(panel(1),
                 found.isEmpty() ? QStringLiteral("before") : QStringLiteral("1/%1").arg(found.size()));
        // The grid's current row is only checked when something was found.
        if (!found.isEmpty())
            QCOMPARE(m_window->DBGrid1->currentIndex().row(), 0);
    }

    // The grid shows whatever statement last ran on the query; a failed search leaves it closed and empty.
    void gridFollowsEveryStatement()
    {
        putCards(searchCards);
        showWindow();
        // The grid has no rows until the query is opened.
        QCOMPARE(m_window->DBGrid1->model()->rowCount(), 0);

        query().setText(QStringLiteral("SELECT * FROM VStokKart WHERE Islemli=1 "));
        query().open();
        // All ten cards carry Islemli 1, so the view statement returns every one of them.
        QCOMPARE(m_window->DBGrid1->model()->rowCount(), searchCards.size());
        search(QStringLiteral("12"));
        QCOMPARE(m_window->DBGrid1->model()->rowCount(), 4);
        QCOMPARE(panel(1), QStringLiteral("1/4"));

        // Renaming the table makes the next search fail on the server.
        test::exec(test::erpDatabase(), QStringLiteral("RENAME TABLE StokKart TO StokKartEski"));
        search(QStringLiteral("12"));
        // Exactly one error is reported, and it names the missing table.
        QCOMPARE(m_errors.size(), 1);
        QVERIFY2(m_errors[0].contains(QStringLiteral("StokKart")), qPrintable(m_errors[0]));
        QVERIFY(!query().isOpen());
        QCOMPARE(m_window->DBGrid1->model()->rowCount(), 0);

        // Another query's row change while the stock cards are closed: the indicator keeps its text.
        m_data->erpGroups.setText(QStringLiteral("SELECT Kod FROM StokKartEski"));
        m_data->erpGroups.open();
        m_data->erpGroups.next();
        // Opening and moving erpGroups runs the shared handler, but with the stock cards closed
        // the indicator keeps "1/4" and no new error appears.
        QCOMPARE(panel(1), QStringLiteral("1/4"));
        QCOMPARE(m_errors.size(), 1);
    }

    // The indicator shows current/count of the stock cards while the window shows, and only then.
    void rowIndicator()
    {
        QList<std::pair<QString, QString>> cards;
        // Codes K001 to K120 are zero-padded, so ORDER BY Kod keeps their numeric order and the
        // count reads 120.
        for (int i = 1; i <= 120; ++i)
            cards.append(
                {QStringLiteral("K%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("Kart %1").arg(i)});
        putCards(cards);
        query().setText(QStringLiteral("SELECT * FROM VStokKart WHERE Islemli=1 ORDER BY Kod"));
        query().open();
        QCOMPARE(panel(0), QStringLiteral("Kayıt:"));
        // Opening the query while the window is hidden leaves the indicator empty.
        QCOMPARE(panel(1), QString()); // empty until a row change while showing

        showWindow();
        QCOMPARE(panel(1), QString()); // showing does not refresh it
        QTableView* grid = m_window->DBGrid1;
        // Clicks the fifth row (index 4), which moves the query to the 1-based recNo 5.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                          grid->visualRect(grid->model()->index(4, 1)).center());
        QCOMPARE(query().recNo(), 5);
        QCOMPARE(query().asText(QStringLiteral("Kod")), QStringLiteral("K005"));
        QCOMPARE(panel(1), QStringLiteral("5/120"));

        // Walking the query (as the product push does) counts through, and the grid follows.
        for (int expected = 6; expected <= 8; ++expected) {
            // Each next() goes one row on, 6 then 7 then 8, and the grid ends on index 7, which is
            // recNo 8.
            query().next();
            QCOMPARE(panel(1), QStringLiteral("%1/120").arg(expected));
        }
        QCOMPARE(grid->currentIndex().row(), 7);

        m_window->hide();
        query().next();
        // While hidden, the query goes to recNo 9 and then 60, but the indicator still reads
        // 8/120.
        query().moveTo(60);
        QCOMPARE(panel(1), QStringLiteral("8/120"));
        showWindow();
        QCOMPARE(panel(1), QStringLiteral("8/120"));
        // After showing, the grid is on index 59, which is recNo 60, while the indicator still
        // shows 8/120 until the next row change.
        QCOMPARE(grid->currentIndex().row(), 59); // the grid catches up with moves made while hidden
        m_data->queueScan.setText(QStringLiteral("SELECT Kod FROM StokKart"));
        // Opening queueScan runs the handler, which writes the stock cards' position, 60/120.
        m_data->queueScan.open(); // any of the four queries refreshes it, with the stock cards' numbers
        QCOMPARE(panel(1), QStringLiteral("60/120"));
        QCOMPARE(m_errors, QStringList());
    }

    void nothingSearches_data()
    {
        // true types "12" and presses Return and Enter. false clicks Ara while the gate refuses.
        QTest::addColumn<bool>("enter");
        QTest::newRow("Enter in the search box") << true;
        QTest::newRow("the owner's gate refuses") << false;
    }

    void nothingSearches()
    {
        QFETCH(bool, enter);
        putCards(searchCards);
        query().setText(QStringLiteral("SELECT * FROM VStokKart WHERE Islemli=1 "));
        query().open();
        showWindow();
        int asked = 0;
        // The gate counts how often it is asked and refuses every time.
        m_window->setSearchGate([&] {
            ++asked;
            return false;
        });

        const qint64 logStart = test::generalLogSize();
        if (enter) {
            m_window->Edit1->setFocus();
            QTest::keyClicks(m_window->Edit1, QStringLiteral("12"));
            QTest::keyClick(m_window->Edit1, Qt::Key_Return);
            QTest::keyClick(m_window->Edit1, Qt::Key_Enter);
            QCOMPARE(m_window->Edit1->text(), QStringLiteral("12"));
            // Enter leaves the text in place and never even reaches the gate.
            QCOMPARE(asked, 0);
        } else {
            search(QStringLiteral("12"));
            QCOMPARE(asked, 1);
        }
        // In both cases no statement reaches the server, and the query keeps its old text and all
        // ten rows.
        QCOMPARE(test::generalLogStatements(erpUser, logStart), QStringList());
        QVERIFY(query().isOpen());
        QCOMPARE(query().text(), QStringLiteral("SELECT * FROM VStokKart WHERE Islemli=1 "));
        QCOMPARE(m_window->DBGrid1->model()->rowCount(), searchCards.size());
    }

    // A click in the grid while a push walks the query does not move the push: the grid goes back to
    // the push's row. Without a push the click moves the query as before.
    void clickDuringPushKeepsThePushRow_data()
    {
        QTest::addColumn<bool>("pushRunning");
        QTest::addColumn<int>("rowAfter");
        // During a push the query stays on recNo 3 and the grid returns to index 2. Without a
        // push, the click on index 5 moves to recNo 6.
        QTest::newRow("during a push") << true << 3;
        QTest::newRow("no push") << false << 6;
    }

    void clickDuringPushKeepsThePushRow()
    {
        QFETCH(bool, pushRunning);
        QFETCH(int, rowAfter);
        putCards(searchCards);
        query().setText(QStringLiteral("SELECT * FROM VStokKart WHERE Islemli=1 "));
        query().open();
        query().moveTo(3);
        showWindow();
        m_window->setPushRunning([&] { return pushRunning; });
        QTableView* grid = m_window->DBGrid1;
        // moveTo(3) ran before the window showed, and the grid still starts on index 2, the
        // 0-based form of recNo 3.
        QCOMPARE(grid->currentIndex().row(), 2);

        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                          grid->visualRect(grid->model()->index(5, 1)).center());

        QCOMPARE(query().recNo(), rowAfter);
        QCOMPARE(grid->currentIndex().row(), rowAfter - 1);
        QCOMPARE(m_errors, QStringList());
    }

    void gridColumns_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("width");
        // Title and width in pixels of each of the 18 columns, in grid order.
        const QList<std::pair<const char*, int>> columns = {
            {"Kod", 97},     {"Açıklama", 219}, {"Kdv", 28},      {"KdvKod", 36},   {"KdvDahil", 23},
            {"Fiyat1", 46},  {"Fiyat2", 39},    {"Fiyat3", 52},   {"Miktar", 38},   {"Birim", 22},
            {"OzelKod", 40}, {"OzelKod2", 38},  {"OzelKod3", 41}, {"OzelKod4", 44}, {"OzelKod5", 36},
            {"Min", 25},     {"Max", 25},       {"Rafyeri", 20}};
        // Rows are named like "1 Kod", with column numbers counted from 1.
        for (int i = 0; i < columns.size(); ++i)
            QTest::addRow("%d %s", i + 1, columns[i].first)
                << i << QString::fromUtf8(columns[i].first) << columns[i].second;
    }

    void gridColumns()
    {
        QFETCH(int, column);
        QFETCH(QString, title);
        QFETCH(int, width);
        QTableView* grid = m_window->DBGrid1;
        QCOMPARE(grid->model()->columnCount(), 18);
        QCOMPARE(grid->model()->headerData(column, Qt::Horizontal).toString(), title);
        QCOMPARE(grid->horizontalHeader()->sectionSize(column), width);
    }

    // Cells show the field of their column; the grid edits nothing.
    void gridShowsFieldsReadOnly()
    {
        // Empties the table, then inserts one card with every grid column filled.
        putCards({});
        test::exec(test::erpDatabase(),
                   QStringLiteral(
                       "INSERT INTO StokKart (Kod, Aciklama, Kdv, KdvKod, KdvDahil, Fiyat1, Fiyat2, Fiyat3,"
                       " Miktar, Birim, OzelKod, OzelKod2, OzelKod3, OzelKod4, OzelKod5, `Min`, `Max`,"
                       " Rafyeri, Islemli) VALUES ('K1', 'Çay bardağı', 18, 3, 1, 12.5, 13.5, 14.5, 7,"
                       " 'AD', 'o1', 'o2', 'o3', 'o4', 'o5', 2, 9, 'R1', b'1')"));
        showWindow();
        search(QString());
        // The expected texts follow the column order of gridColumns.
        const QStringList expected = {"K1", "Çay bardağı", "18", "3",  "1",  "12.5", "13.5", "14.5", "7",
                                      "AD", "o1",          "o2", "o3", "o4", "o5",   "2",    "9",    "R1"};
        QTableView* grid = m_window->DBGrid1;
        for (int c = 0; c < expected.size(); ++c)
            QCOMPARE(grid->model()->index(0, c).data().toString(), expected[c]);

        const QModelIndex cell = grid->model()->index(0, 1);
        // Not editable by its flags, and a double click, F2 and typing open no editor and leave
        // the text unchanged.
        QVERIFY(!(cell.flags() & Qt::ItemIsEditable));
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(cell).center());
        QTest::keyClick(grid, Qt::Key_F2);
        QTest::keyClicks(grid, QStringLiteral("x"));
        QCOMPARE(grid->findChildren<QLineEdit*>(), QList<QLineEdit*>()); // no cell editor opened
        QCOMPARE(cell.data().toString(), QStringLiteral("Çay bardağı"));
    }

    // Place and size of every control, on first show and after a resize: only the status bar moves.
    void layout()
    {
        TUrunler1& w = *m_window;
        QCOMPARE(w.objectName(), QStringLiteral("Urunler1"));
        QCOMPARE(w.windowTitle(), QStringLiteral("Ürünler"));
        QCOMPARE(w.DataSource1->objectName(), QStringLiteral("DataSource1"));
        QCOMPARE(w.DBGrid1->model(), w.DataSource1);
        QCOMPARE(w.SpeedButton3->text(), QStringLiteral("Ara"));
        QCOMPARE(w.Edit1->font().pointSize(), 11);
        QCOMPARE(w.DBGrid1->font().pointSize(), 8); // the window's font, as in every other window
        // A cell's text keeps 2 px from its edges, as in the Windows grid the column widths come from.
        QCOMPARE(w.DBGrid1->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, w.DBGrid1) + 1, 2);
        QCOMPARE(w.StatusBar1Panel(0)->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
        const int panelWidths[3] = {50, 100, 50};
        for (int i = 0; i < 3; ++i)
            QCOMPARE(w.StatusBar1Panel(i)->width(), panelWidths[i]);

        showWindow();
        // First shown at 906 by 564 and centred on the primary screen, within 8 px in Manhattan
        // distance.
        QCOMPARE(w.size(), QSize(906, 564));
        const QPoint offCentre =
            w.frameGeometry().center() - QGuiApplication::primaryScreen()->geometry().center();
        QVERIFY2(offCentre.manhattanLength() <= 8,
                 qPrintable(QStringLiteral("%1,%2").arg(offCentre.x()).arg(offCentre.y())));
        // At all three sizes the search box, button and grid keep fixed geometry. Only the 28 px
        // status bar follows the bottom edge and the width.
        for (const QSize size : {QSize(906, 564), QSize(1200, 700), QSize(700, 400)}) {
            w.resize(size);
            QCOMPARE(w.Edit1->geometry(), QRect(24, 24, 570, 26));
            QCOMPARE(w.SpeedButton3->geometry(), QRect(600, 24, 97, 26));
            QCOMPARE(w.DBGrid1->geometry(), QRect(4, 65, 898, 465));
            QCOMPARE(w.StatusBar1->geometry(), QRect(0, size.height() - 28, size.width(), 28));
        }

        // Closing only hides; the next show keeps the place the window was left at.
        w.move(10, 20);
        const QPoint left = w.pos();
        // Close only hides the window, so m_window is still valid for the next show.
        w.close();
        QVERIFY(!w.isVisible());
        showWindow();
        QCOMPARE(w.pos(), left);
    }
};

// QTEST_MAIN creates a full application object, which the widget tests need in order to show
// windows.
QTEST_MAIN(TestBrowser)
#include "test_browser.moc"
