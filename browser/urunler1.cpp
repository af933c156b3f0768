#include "urunler1.h"
#include "errorbox.h"
#include "stockcardgridmodel.h"
#include "stockcardsearch.h"
#include "windowfont.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProxyStyle>
#include <QResizeEvent>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QTableView>
#include <QToolButton>

namespace pavora {

namespace {
constexpr int statusBarHeight = 28;

// The grid's columns have the Windows grid's widths, and that grid writes a cell's text 2 pixels from
// its edges; Qt's styles keep one pixel more on each side, which cuts a price that fills its column
// ("102.37" in Fiyat2). The text margin is the focus frame's margin plus one.
class GridCellStyle : public QProxyStyle
{
public:
    using QProxyStyle::QProxyStyle;
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override
    {
        if (metric == PM_FocusFrameHMargin)
            return 1;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};
} // namespace

TUrunler1::TUrunler1(Query& qUrunKart1, QWidget* parent) : QWidget(parent, Qt::Window), m_query(qUrunKart1)
{
    setObjectName(QStringLiteral("Urunler1"));
    setWindowTitle(QStringLiteral("Ürünler"));
    // The program ends only by its own command; closing this window just hides it.
    setAttribute(Qt::WA_QuitOnClose, false);
    resize(906, 564);
    // A window does not take its font from the main window: the grid and the status bar get the
    // program's 8-point Tahoma here, as the other windows' controls do.
    setFont(tahoma(font(), 8));

    createSearchBar();
    createGrid();
    createStatusBar();
}

TUrunler1::~TUrunler1() = default;

void TUrunler1::createSearchBar()
{
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setGeometry(24, 24, 570, 26);
    QFont editFont = Edit1->font();
    editFont.setPointSize(11);
    Edit1->setFont(editFont);

    SpeedButton3 = new QToolButton(this);
    SpeedButton3->setObjectName(QStringLiteral("SpeedButton3"));
    SpeedButton3->setText(QStringLiteral("Ara"));
    SpeedButton3->setToolButtonStyle(Qt::ToolButtonTextOnly);
    SpeedButton3->setGeometry(600, 24, 97, 26);
    // A speed button takes no focus, so the search box keeps it.
    SpeedButton3->setFocusPolicy(Qt::NoFocus);
    connect(SpeedButton3, &QToolButton::clicked, this, [this] { SpeedButton3Click(SpeedButton3); });
}

void TUrunler1::createGrid()
{
    DataSource1 = new StockCardGridModel(m_query, this);
    DataSource1->setObjectName(QStringLiteral("DataSource1"));

    DBGrid1 = new QTableView(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setGeometry(4, 65, 898, 465); // 4 px either side
    auto* cellStyle = new GridCellStyle();
    cellStyle->setParent(DBGrid1);
    DBGrid1->setStyle(cellStyle);
    DBGrid1->setModel(DataSource1);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setWordWrap(false);
    // A cut value shows its ellipsis: a right-aligned number clipped on the left would read as another.
    DBGrid1->setTextElideMode(Qt::ElideRight);
    DBGrid1->verticalHeader()->setDefaultSectionSize(19);
    DBGrid1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    DBGrid1->verticalHeader()->setFixedWidth(12); // a row marker column, no numbers
    DBGrid1->verticalHeader()->setDefaultAlignment(Qt::AlignCenter);
    QHeaderView* header = DBGrid1->horizontalHeader();
    header->setStretchLastSection(false);
    // The titles stay in the grid's plain font: Qt sets a title bold while its column holds a selected
    // cell, and a whole row is always selected, which made every title wider than its column.
    header->setHighlightSections(false);
    header->setMinimumSectionSize(8);
    const auto& columns = stockCardGridColumns();
    for (std::size_t c = 0; c < columns.size(); ++c)
        header->resizeSection(int(c), columns[c].width);

    // The grid's current row is the query's: a row the user picks becomes current in the query, and a
    // move made by anyone else (a push walking it, a new statement) shows in the grid.
    connect(DBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                if (current.isValid())
                    gridRowChosen(current.row());
            });
    connect(DataSource1, &QAbstractItemModel::modelReset, this, &TUrunler1::followQuery);
    connect(DataSource1, &StockCardGridModel::queryMoved, this, [this] {
        if (DBGrid1->isVisible())
            followQuery();
    });
}

void TUrunler1::createStatusBar()
{
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(true);
    const int widths[3] = {50, 100, 50};
    for (int i = 0; i < 3; ++i) {
        auto* panel = new QLabel(StatusBar1);
        panel->setObjectName(QStringLiteral("StatusBar1Panel%1").arg(i + 1));
        panel->setFixedWidth(widths[i]);
        StatusBar1->addWidget(panel);
        m_panels[std::size_t(i)] = panel;
    }
    m_panels[0]->setText(QStringLiteral("Kayıt:"));
    m_panels[0]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    StatusBar1->setGeometry(0, height() - statusBarHeight, width(), statusBarHeight);
}

void TUrunler1::setVisible(bool visible)
{
    // Placed in the middle of the desktop the first time it is shown; afterwards where the user left it.
    if (visible && !m_placed) {
        m_placed = true;
        if (QScreen* screen = QGuiApplication::primaryScreen())
            setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(), screen->geometry()));
    }
    QWidget::setVisible(visible);
}

void TUrunler1::resizeEvent(QResizeEvent* event)
{
    // Only the status bar follows the bottom edge; everything else keeps its place and size.
    StatusBar1->setGeometry(0, height() - statusBarHeight, width(), statusBarHeight);
    QWidget::resizeEvent(event);
}

void TUrunler1::showEvent(QShowEvent* event)
{
    // Moves made while hidden were not followed.
    followQuery();
    QWidget::showEvent(event);
}

void TUrunler1::SpeedButton3Click(QObject*)
{
    if (m_searchGate && !m_searchGate())
        return;
    guarded([this] { searchStockCards(m_query, Edit1->text()); });
}

void TUrunler1::updateRowIndicator()
{
    if (!isVisible())
        return;
    if (const std::optional<QString> text = rowIndicatorText(m_query))
        m_panels[1]->setText(*text);
}

void TUrunler1::followQuery()
{
    if (m_following || !m_query.isOpen() || DataSource1->rowCount() == 0)
        return;
    const int row = std::min(m_query.recNo(), DataSource1->rowCount()) - 1;
    const QModelIndex current = DBGrid1->currentIndex();
    if (current.isValid() && current.row() == row)
        return;
    m_following = true;
    DBGrid1->setCurrentIndex(DataSource1->index(row, current.isValid() ? current.column() : 0));
    m_following = false;
}

void TUrunler1::gridRowChosen(int row)
{
    if (m_following || !m_query.isOpen())
        return;
    if (m_pushRunning && m_pushRunning()) {
        followQuery();
        return;
    }
    m_following = true;
    // Moving raises the query's after-move event, which updates the row indicator.
    guarded([this, row] { m_query.moveTo(row + 1); });
    m_following = false;
}

} // namespace pavora
