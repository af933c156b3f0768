#pragma once

#include "query.h"

#include <QWidget>
#include <array>
#include <functional>

class QLabel;
class QLineEdit;
class QStatusBar;
class QTableView;
class QToolButton;

namespace pavora {

class StockCardGridModel;

// The product browser `Urunler1`: a grid over the main window's stock-card query, a search by
// description or code, and the current row's position in the status bar. Created once, hidden; then
// only shown and hidden. Closing it hides it and never ends the program. The query must outlive it.
class TUrunler1 : public QWidget
{
    Q_OBJECT
public:
    explicit TUrunler1(Query& qUrunKart1, QWidget* parent = nullptr);
    ~TUrunler1() override;

    // "Ara": replaces the query's rows with the cards matching Edit1's text as typed. Errors are shown
    // in the standard error box; the query then stays closed and the grid empty. Does nothing when the
    // search gate refuses.
    void SpeedButton3Click(QObject* sender = nullptr);

    // Asked before every search; a search goes ahead only when it returns true. The owner uses it to
    // refuse a search while a product push walks the query (giving its own feedback, if any).
    void setSearchGate(std::function<bool()> gate) { m_searchGate = std::move(gate); }

    // Asked when the user picks a row in the grid: while it returns true (a product push walks the
    // query), the pick does not move the query and the grid goes back to the query's row, so that the
    // grid follows the push.
    void setPushRunning(std::function<bool()> running) { m_pushRunning = std::move(running); }

    // The row indicator, for the owner's row-change handler: while the window is showing, writes the
    // query's "current/count" into panel 2; hidden, or with the query closed, keeps the panel as it is.
    void updateRowIndicator();

    // Status bar panels 0..2 ("Kayıt:", the row indicator, empty).
    QLabel* StatusBar1Panel(int index) const { return m_panels.at(std::size_t(index)); }

    QLineEdit* Edit1 = nullptr;
    QToolButton* SpeedButton3 = nullptr;
    QTableView* DBGrid1 = nullptr;
    StockCardGridModel* DataSource1 = nullptr;
    QStatusBar* StatusBar1 = nullptr;

    void setVisible(bool visible) override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void createSearchBar(); // Edit1 and SpeedButton3
    void createGrid();      // DataSource1 and DBGrid1, following the query
    void createStatusBar(); // StatusBar1 and its three panels
    void followQuery();
    void gridRowChosen(int row);

    Query& m_query;
    std::function<bool()> m_searchGate;
    std::function<bool()> m_pushRunning;
    std::array<QLabel*, 3> m_panels{};
    bool m_placed = false;
    bool m_following = false;
};

} // namespace pavora
