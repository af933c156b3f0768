#pragma once

#include "query.h"

#include <QAbstractTableModel>
#include <QLocale>
#include <QString>
#include <array>

namespace pavora {

// One column of the product browser's grid.
struct StockCardGridColumn
{
    QString field;
    QString title;
    int width; // pixels at 96 dpi
    bool numeric;
};

// A numeric cell as the grid shows it: the number in the locale's format, with at most 15 significant
// digits and no trailing zeros, whatever text the driver gave (".5000", "1.3999999999999999",
// "1e+020"). A text that is no number is shown as it is.
QString gridNumberText(const QByteArray& utf8, const QLocale& locale = QLocale());

// The grid's 18 columns, in order.
const std::array<StockCardGridColumn, 18>& stockCardGridColumns();

// A read-only table over the current result of a query, showing the grid columns. It reads cells
// straight from the result, so drawing never moves the query's current row, and it resets itself
// whenever the query is opened or closed. The query must outlive the model.
class StockCardGridModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit StockCardGridModel(Query& query, QObject* parent = nullptr);
    ~StockCardGridModel() override;

    Query& query() const { return m_query; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

Q_SIGNALS:
    // The query moved onto another row (by anyone: the grid, a push walking it, an open).
    void queryMoved();

private:
    void resetFromQuery();

    Query& m_query;
    int m_observer = 0;
    int m_rows = 0;
    std::array<int, 18> m_resultColumn{}; // index in the result per grid column, -1 if absent
};

} // namespace pavora
