#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

namespace pavora {

// A fully fetched result kept compactly: every cell is stored once as UTF-8 text (numbers in the
// server's text form, booleans as "1"/"0") in one byte buffer, so that 100,000 stock cards of 47
// columns stay well inside the agent's memory budget.
class ResultSet
{
public:
    void clear();
    void setColumns(const QStringList& names);
    // Appends the next cell of the row being built; rows are complete after columnCount() cells.
    void appendCell(const char* utf8, std::size_t size);
    void appendNull();

    const QStringList& columns() const { return m_columns; }
    int columnCount() const { return int(m_columns.size()); }
    int rowCount() const { return m_columns.isEmpty() ? 0 : int(m_isNull.size() / m_columns.size()); }
    // Column index by name, matched regardless of letter case; -1 when absent.
    int columnIndex(const QString& name) const;

    bool isNull(int row, int column) const { return m_isNull[cell(row, column)]; }
    QByteArray utf8(int row, int column) const;
    QString text(int row, int column) const { return QString::fromUtf8(utf8(row, column)); }

private:
    std::size_t cell(int row, int column) const { return std::size_t(row) * m_columns.size() + column; }

    QStringList m_columns;
    std::vector<char> m_data;
    std::vector<std::uint32_t> m_start{0}; // cell i spans [m_start[i], m_start[i+1])
    std::vector<bool> m_isNull;
};

} // namespace pavora
