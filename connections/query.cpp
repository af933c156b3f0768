/*
 * Runs one parsed SQL text with named parameters on a Connection and keeps the fetched rows with a
 * cursor over them. setText resets the statement, the marker-to-parameter mapping and all bound
 * values, so binding must come after it. open and execute each collect one value per marker, open
 * the connection if needed and run the statement; only open keeps a result. Observers hear Reset
 * when the result is replaced or dropped, and Moved whenever the current row changes.
 */
#include "query.h"

#include <cmath>

namespace pavora {

Query::Query(Connection& connection, QString objectName)
    : m_connection(connection), m_name(std::move(objectName))
{
}

void Query::setText(const QString& text)
{
    close();
    m_text = text;
    m_sql = SqlText::parse(text);
    m_paramNames.clear();
    m_paramIndex.clear();
    m_markerParam.clear();
    m_markerParam.reserve(m_sql.markers.size());
    for (const QString& marker : std::as_const(m_sql.markers)) {
        // Parameters are matched case-insensitively, and repeated markers share one slot. For
        // markers "Id", "name", "ID", the names are "Id" and "name" and the marker map is 0, 1, 0.
        const QString key = marker.toCaseFolded();
        auto it = m_paramIndex.constFind(key);
        if (it == m_paramIndex.cend()) {
            it = m_paramIndex.insert(key, m_paramNames.size());
            m_paramNames << marker;
        }
        m_markerParam.push_back(*it);
    }
    m_params.assign(m_paramNames.size(), std::nullopt);
}

QStringList Query::parameterNames() const
{
    return m_paramNames;
}

void Query::bind(const QString& name, ParamValue value)
{
    const auto it = m_paramIndex.constFind(name.toCaseFolded());
    if (it != m_paramIndex.cend()) {
        m_params[std::size_t(*it)] = std::move(value);
        return;
    }
    // An unknown name throws instead of being ignored.
    throw DbError(QStringLiteral("%1: Parameter '%2' not found").arg(m_name, name));
}

std::vector<ParamValue> Query::markerValues() const
{
    std::vector<ParamValue> out;
    out.reserve(m_sql.markers.size());
    for (std::size_t m = 0; m < m_markerParam.size(); ++m) {
        const std::optional<ParamValue>& value = m_params[std::size_t(m_markerParam[m])];
        // Any parameter still unbound makes open or execute throw before the connection is
        // touched.
        if (!value)
            throw DbError(QStringLiteral("%1: No value given for parameter '%2'")
                              .arg(m_name, m_sql.markers[qsizetype(m)]));
        out.push_back(*value);
    }
    return out;
}

void Query::open()
{
    close();
    const std::vector<ParamValue> values = markerValues();
    if (!m_connection.isOpen())
        m_connection.open();
    ResultSet fetched;
    m_connection.run(m_sql, values, &fetched);
    // Declared fields are checked before the result is kept. A missing field leaves the query
    // closed with nothing stored.
    for (const QString& field : std::as_const(m_declared)) {
        if (fetched.columnIndex(field) < 0)
            throw DbError(QStringLiteral("%1: Field '%2' not found").arg(m_name, field));
    }
    m_result = std::move(fetched);
    m_row = 0;
    m_isOpen = true;
    notify(Change::Reset);
    // An empty result still gets Reset but no Moved, since there is no current row.
    if (m_result.rowCount() > 0)
        moved();
}

void Query::execute()
{
    close();
    const std::vector<ParamValue> values = markerValues();
    if (!m_connection.isOpen())
        m_connection.open();
    // No result set is passed, so the query stays closed after execute.
    m_connection.run(m_sql, values, nullptr);
}

void Query::close()
{
    if (!m_isOpen)
        return;
    m_isOpen = false;
    m_result.clear();
    m_row = 0;
    notify(Change::Reset);
}

void Query::requireOpen() const
{
    if (!m_isOpen)
        throw DbError(QStringLiteral("%1: Cannot perform this operation on a closed dataset").arg(m_name));
}

int Query::rowCount() const
{
    requireOpen();
    return m_result.rowCount();
}

int Query::recNo() const
{
    requireOpen();
    const int n = m_result.rowCount();
    if (n == 0)
        return -1;
    // The number is one-based. A cursor past the end still reports the last row, and an empty
    // result gives -1.
    return m_row < n ? m_row + 1 : n;
}

bool Query::eof() const
{
    requireOpen();
    // With no rows this is true right after open.
    return m_row >= m_result.rowCount();
}

void Query::moved()
{
    if (m_afterMove)
        m_afterMove();
    notify(Change::Moved);
}

int Query::addObserver(Observer observer)
{
    m_observers.emplace_back(++m_lastObserver, std::move(observer));
    return m_lastObserver;
}

void Query::removeObserver(int handle)
{
    std::erase_if(m_observers, [handle](const auto& o) { return o.first == handle; });
}

void Query::notify(Change change)
{
    // By index and on a copy of each observer, so one may add or remove observers while being told.
    for (std::size_t i = 0; i < m_observers.size(); ++i) {
        const Observer observer = m_observers[i].second;
        observer(change);
    }
}

void Query::next()
{
    requireOpen();
    const int n = m_result.rowCount();
    if (m_row >= n)
        return;
    if (m_row + 1 < n) {
        ++m_row;
        moved();
    } else {
        // With three rows, next at row index 2 sets the index to 3. eof becomes true, recNo stays
        // 3, and no Moved is sent.
        m_row = n; // past the end; the current row stays the last one
    }
}

void Query::last()
{
    requireOpen();
    const int n = m_result.rowCount();
    if (n == 0)
        return;
    // Moved is sent only when the row actually changes, so calling last twice notifies once.
    const bool another = m_row != n - 1;
    m_row = n - 1;
    if (another)
        moved();
}

void Query::first()
{
    moveTo(1);
}

void Query::moveTo(int recNo)
{
    requireOpen();
    const int n = m_result.rowCount();
    if (n == 0)
        return;
    // Out-of-range numbers are clamped. With three rows, moveTo(0) goes to the first row and
    // moveTo(9) to the last.
    const int target = std::clamp(recNo, 1, n) - 1;
    const bool another = m_row != target;
    m_row = target;
    if (another)
        moved();
}

const ResultSet& Query::result() const
{
    requireOpen();
    return m_result;
}

int Query::columnOrThrow(const QString& column) const
{
    requireOpen();
    const int c = m_result.columnIndex(column);
    if (c < 0)
        throw DbError(QStringLiteral("%1: Field '%2' not found").arg(m_name, column));
    // Reading a field needs a current row, so an empty result throws even for a valid column.
    if (m_result.rowCount() == 0)
        throw DbError(QStringLiteral("%1: Cannot read a field of an empty dataset").arg(m_name));
    return c;
}

namespace {
int currentRow(int row, int count)
{
    // Maps the past-the-end position from next back onto the last row.
    return row < count ? row : count - 1;
}
} // namespace

bool Query::isNull(const QString& column) const
{
    const int c = columnOrThrow(column);
    return m_result.isNull(currentRow(m_row, m_result.rowCount()), c);
}

QString Query::asText(const QString& column) const
{
    const int c = columnOrThrow(column);
    return m_result.text(currentRow(m_row, m_result.rowCount()), c);
}

double Query::asFloat(const QString& column) const
{
    const int c = columnOrThrow(column);
    return toFloat(m_result.utf8(currentRow(m_row, m_result.rowCount()), c));
}

qint32 Query::asInteger(const QString& column) const
{
    const int c = columnOrThrow(column);
    return toInteger(m_result.utf8(currentRow(m_row, m_result.rowCount()), c));
}

bool Query::asBoolean(const QString& column) const
{
    const int c = columnOrThrow(column);
    return toBoolean(m_result.utf8(currentRow(m_row, m_result.rowCount()), c));
}

double Query::toFloat(const QByteArray& utf8)
{
    // Empty text reads as 0. Other text that is neither a number nor "true" in any case also reads
    // as 0.
    if (utf8.isEmpty())
        return 0;
    bool ok = false;
    const double d = utf8.trimmed().toDouble(&ok);
    if (ok)
        return d;
    const QByteArray t = utf8.trimmed().toLower();
    if (t == "true")
        return 1;
    return 0;
}

qint32 Query::toInteger(const QByteArray& utf8)
{
    bool ok = false;
    const qlonglong v = utf8.trimmed().toLongLong(&ok);
    // The whole-number parse is tried first. Otherwise the value is rounded through toFloat, so
    // "2.5" gives 3 and "true" gives 1.
    if (ok)
        return qint32(v);
    return qint32(std::llround(toFloat(utf8)));
}

bool Query::toBoolean(const QByteArray& utf8)
{
    const QByteArray t = utf8.trimmed().toLower();
    if (t.isEmpty() || t == "false")
        return false;
    if (t == "true")
        return true;
    // Any other text counts as true only if it reads as a nonzero number, so "0" and "abc" are
    // false.
    return toFloat(t) != 0;
}

} // namespace pavora
