/*
 * Describes the product browser's 18 grid columns, formats numeric cells, and exposes a query's
 * current result as a read-only table model. On each Reset change from the query, the model
 * rebuilds its row count and a map from grid column to result column. Cells are then read straight
 * from the live result using that map. Every other change is passed on as queryMoved, leaving the
 * model untouched.
 */
#include "stockcardgridmodel.h"

namespace pavora {

const std::array<StockCardGridColumn, 18>& stockCardGridColumns()
{
    // Built once on the first call and shared by reference; the array's order fixes each column's
    // index in the model and in the header widths.
    static const std::array<StockCardGridColumn, 18> columns = {{
        {QStringLiteral("Kod"), QStringLiteral("Kod"), 97, false},
        {QStringLiteral("Aciklama"), QStringLiteral("Açıklama"), 219, false},
        {QStringLiteral("Kdv"), QStringLiteral("Kdv"), 28, true},
        {QStringLiteral("KdvKod"), QStringLiteral("KdvKod"), 36, true},
        {QStringLiteral("KdvDahil"), QStringLiteral("KdvDahil"), 23, false},
        {QStringLiteral("Fiyat1"), QStringLiteral("Fiyat1"), 46, true},
        {QStringLiteral("Fiyat2"), QStringLiteral("Fiyat2"), 39, true},
        {QStringLiteral("Fiyat3"), QStringLiteral("Fiyat3"), 52, true},
        {QStringLiteral("Miktar"), QStringLiteral("Miktar"), 38, true},
        {QStringLiteral("Birim"), QStringLiteral("Birim"), 22, false},
        {QStringLiteral("OzelKod"), QStringLiteral("OzelKod"), 40, false},
        {QStringLiteral("OzelKod2"), QStringLiteral("OzelKod2"), 38, false},
        {QStringLiteral("OzelKod3"), QStringLiteral("OzelKod3"), 41, false},
        {QStringLiteral("OzelKod4"), QStringLiteral("OzelKod4"), 44, false},
        {QStringLiteral("OzelKod5"), QStringLiteral("OzelKod5"), 36, false},
        {QStringLiteral("Min"), QStringLiteral("Min"), 25, true},
        {QStringLiteral("Max"), QStringLiteral("Max"), 25, true},
        {QStringLiteral("Rafyeri"), QStringLiteral("Rafyeri"), 20, false},
    }};
    return columns;
}

QString gridNumberText(const QByteArray& utf8, const QLocale& locale)
{
    bool ok = false;
    // Padding around the driver's text is ignored; empty or non-numeric text fails the conversion
    // and is shown as it came.
    const double value = utf8.trimmed().toDouble(&ok);
    if (!ok)
        return QString::fromUtf8(utf8);
    // A double holds 15 significant decimal digits for certain; what the driver prints beyond them is
    // the binary fraction's noise. Digit groups are left out, as a number typed in the ERP has none.
    QLocale format = locale;
    format.setNumberOptions(format.numberOptions() | QLocale::OmitGroupSeparator);
    // A negative zero is turned into 0.0 so it prints as "0", not "-0". With 15 significant
    // digits, "1.3999999999999999" gives 1.4 and ".5000" gives 0.5, written with the locale's
    // decimal separator.
    return format.toString(value == 0 ? 0.0 : value, 'g', 15);
}

StockCardGridModel::StockCardGridModel(Query& query, QObject* parent)
    : QAbstractTableModel(parent), m_query(query)
{
    m_resultColumn.fill(-1);
    // The observer is registered before the first reset, and its id is kept so the destructor can
    // remove it.
    m_observer = m_query.addObserver([this](Query::Change change) {
        if (change == Query::Change::Reset)
            resetFromQuery();
        else
            Q_EMIT queryMoved();
    });
    resetFromQuery();
}

StockCardGridModel::~StockCardGridModel()
{
    // Removing the observer keeps the query from calling back into a destroyed model.
    m_query.removeObserver(m_observer);
}

void StockCardGridModel::resetFromQuery()
{
    // The begin/end pair makes attached views drop their indexes. A closed query leaves zero rows
    // and every column unmapped (-1).
    beginResetModel();
    m_rows = 0;
    m_resultColumn.fill(-1);
    if (m_query.isOpen()) {
        const ResultSet& result = m_query.result();
        m_rows = result.rowCount();
        const auto& columns = stockCardGridColumns();
        for (std::size_t c = 0; c < columns.size(); ++c)
            m_resultColumn[c] = result.columnIndex(columns[c].field);
    }
    endResetModel();
}

int StockCardGridModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int StockCardGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(stockCardGridColumns().size());
}

QVariant StockCardGridModel::data(const QModelIndex& index, int role) const
{
    // Checks against the live result, not the cached m_rows, so an index from before a change
    // returns an empty variant instead of reading past the result.
    if (!index.isValid() || index.column() >= columnCount() || !m_query.isOpen())
        return {};
    const ResultSet& result = m_query.result();
    if (index.row() >= result.rowCount())
        return {};
    const int column = m_resultColumn[std::size_t(index.column())];
    switch (role) {
    case Qt::DisplayRole:
        // A null value and a field missing from the result both show as an empty string.
        if (column < 0 || result.isNull(index.row(), column))
            return QString();
        if (stockCardGridColumns()[std::size_t(index.column())].numeric)
            return gridNumberText(result.utf8(index.row(), column));
        return result.text(index.row(), column);
    case Qt::TextAlignmentRole:
        // Alignment depends only on the column's kind, so even an unmapped numeric column stays
        // right-aligned.
        if (stockCardGridColumns()[std::size_t(index.column())].numeric)
            return QVariant(Qt::AlignRight | Qt::AlignVCenter);
        return QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    default:
        return {};
    }
}

QVariant StockCardGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical)
        return {}; // a plain marker column beside the rows, without numbers
    if (section < 0 || section >= columnCount())
        return {};
    if (role == Qt::DisplayRole)
        return stockCardGridColumns()[std::size_t(section)].title;
    if (role == Qt::TextAlignmentRole)
        return QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    return {};
}

Qt::ItemFlags StockCardGridModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // ItemIsEditable is never set, which keeps every cell read-only.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

} // namespace pavora
