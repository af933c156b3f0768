/*
 * Stores cells back to back in one byte buffer; each append pushes the cell's end offset, so
 * m_start holds one entry more than the cell count.
 */
#include "resultset.h"

namespace pavora {

void ResultSet::clear()
{
    m_columns.clear();
    m_data.clear();
    m_data.shrink_to_fit();
    m_start.assign(1, 0);
    m_start.shrink_to_fit();
    m_isNull.clear();
    m_isNull.shrink_to_fit();
}

void ResultSet::setColumns(const QStringList& names)
{
    clear();
    m_columns = names;
}

void ResultSet::appendCell(const char* utf8, std::size_t size)
{
    m_data.insert(m_data.end(), utf8, utf8 + size);
    m_start.push_back(std::uint32_t(m_data.size()));
    m_isNull.push_back(false);
}

void ResultSet::appendNull()
{
    // A NULL takes no bytes, so its span is empty.
    m_start.push_back(std::uint32_t(m_data.size()));
    m_isNull.push_back(true);
}

int ResultSet::columnIndex(const QString& name) const
{
    for (int i = 0; i < m_columns.size(); ++i) {
        if (m_columns[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QByteArray ResultSet::utf8(int row, int column) const
{
    const std::size_t i = cell(row, column);
    // After cells "ab" and "c", m_start is {0,2,3}: cell 1 is bytes 2 to 3.
    return QByteArray(m_data.data() + m_start[i], qsizetype(m_start[i + 1] - m_start[i]));
}

} // namespace pavora
