#include "erpconnection.h"

#include "odbcapi.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace pavora {

namespace {

static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "the ODBC wide calls must use UTF-16");

SQLWCHAR* w(const QString& s)
{
    return reinterpret_cast<SQLWCHAR*>(const_cast<QChar*>(s.constData()));
}

// The driver's own messages of every diagnostic record, without statement dumps.
QString diagnostics(SQLSMALLINT type, SQLHANDLE handle)
{
    QStringList messages;
    for (SQLSMALLINT i = 1;; ++i) {
        SQLWCHAR state[6] = {};
        SQLINTEGER native = 0;
        SQLWCHAR text[2048];
        SQLSMALLINT length = 0;
        const SQLRETURN rc =
            SQLGetDiagRecW(type, handle, i, state, &native, text, SQLSMALLINT(std::size(text)), &length);
        if (!SQL_SUCCEEDED(rc))
            break;
        const QString m = QString::fromUtf16(reinterpret_cast<const char16_t*>(text),
                                             std::min<qsizetype>(length, qsizetype(std::size(text)) - 1))
                              .trimmed();
        if (!m.isEmpty() && !messages.contains(m))
            messages << m;
    }
    return messages.isEmpty() ? QStringLiteral("ODBC call failed") : messages.join(u'\n');
}

// A failure whose SQLSTATE is of class 08 (connection exception): the link to the server is gone. A
// time-out (HYT00, HYT01) counts as one too: the server may answer the abandoned statement later, and a
// server that has stopped answering should be reached by a fresh connect, which its own time-out bounds.
class LinkLost : public DbError
{
public:
    using DbError::DbError;
};

bool linkLost(SQLSMALLINT type, SQLHANDLE handle)
{
    for (SQLSMALLINT i = 1;; ++i) {
        SQLWCHAR state[6] = {};
        SQLINTEGER native = 0;
        SQLSMALLINT length = 0;
        if (!SQL_SUCCEEDED(SQLGetDiagRecW(type, handle, i, state, &native, nullptr, 0, &length)))
            return false;
        if (state[0] == u'0' && state[1] == u'8')
            return true;
        if (state[0] == u'H' && state[1] == u'Y' && state[2] == u'T' && state[3] == u'0' &&
            (state[4] == u'0' || state[4] == u'1'))
            return true;
    }
}

void checkOdbc(SQLRETURN rc, SQLSMALLINT type, SQLHANDLE handle)
{
    if (SQL_SUCCEEDED(rc) || rc == SQL_NO_DATA)
        return;
    if (linkLost(type, handle))
        throw LinkLost(diagnostics(type, handle));
    throw DbError(diagnostics(type, handle));
}

// Owns one statement handle for the length of a run; not copyable, so the handle is freed once.
struct Statement
{
    SQLHSTMT h = SQL_NULL_HSTMT;
    explicit Statement(SQLHDBC dbc)
    {
        checkOdbc(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &h), SQL_HANDLE_DBC, dbc);
    }
    ~Statement() { SQLFreeHandle(SQL_HANDLE_STMT, h); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    void check(SQLRETURN rc) const { checkOdbc(rc, SQL_HANDLE_STMT, h); }
};

// Bound parameter storage; must stay in place until the statement has run.
struct BoundParam
{
    std::u16string text;
    SQLLEN indicator = 0;
    double number = 0;
    SQLINTEGER integer = 0;
    unsigned char bit = 0;
    SQL_TIMESTAMP_STRUCT ts{};
};

void appendUtf8(ResultSet& result, const std::u16string& value)
{
    const QByteArray utf8 = QStringView(value.data(), qsizetype(value.size())).toUtf8();
    result.appendCell(utf8.constData(), std::size_t(utf8.size()));
}

// Column types whose text form is made of ASCII characters only.
bool asciiText(SQLSMALLINT type)
{
    switch (type) {
    case SQL_TINYINT:
    case SQL_SMALLINT:
    case SQL_INTEGER:
    case SQL_BIGINT:
    case SQL_DECIMAL:
    case SQL_NUMERIC:
    case SQL_REAL:
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_TYPE_DATE:
    case SQL_TYPE_TIME:
    case SQL_TYPE_TIMESTAMP:
        return true;
    default:
        return false;
    }
}

// Reads one column of the current row as text of the C type `cType` (SQL_C_CHAR or SQL_C_WCHAR), in
// as many pieces as it takes. Returns false for NULL.
template <typename Char, std::size_t N, typename Out>
bool getPieces(const Statement& st, SQLSMALLINT column, SQLSMALLINT cType, Char (&chunk)[N], Out& value)
{
    value.clear();
    for (;;) {
        SQLLEN indicator = 0;
        const SQLRETURN g = SQLGetData(st.h, SQLUSMALLINT(column), cType, chunk, sizeof(chunk), &indicator);
        if (g == SQL_NO_DATA)
            return true;
        st.check(g);
        if (indicator == SQL_NULL_DATA)
            return false;
        // A piece fills the buffer but its terminator when more is to come.
        const std::size_t capacity = N - 1;
        std::size_t got = capacity;
        if (indicator != SQL_NO_TOTAL && std::size_t(indicator) / sizeof(Char) < capacity)
            got = std::size_t(indicator) / sizeof(Char);
        value.append(chunk, got);
        if (g == SQL_SUCCESS)
            return true;
    }
}

// Binds one value per marker, in order. `bound` holds the values' storage and must outlive the run.
void bindParameters(const Statement& st, const std::vector<ParamValue>& values,
                    std::vector<BoundParam>& bound)
{
    bound.assign(values.size(), BoundParam{});
    for (std::size_t i = 0; i < values.size(); ++i) {
        const ParamValue& v = values[i];
        BoundParam& b = bound[i];
        const SQLUSMALLINT n = SQLUSMALLINT(i + 1);
        switch (v.type) {
        case ParamValue::Type::Text: {
            b.text = v.text.toStdU16String();
            // The exact length in bytes: a length that counted a terminator would send it along.
            b.indicator = SQLLEN(b.text.size() * sizeof(char16_t));
            st.check(SQLBindParameter(st.h, n, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WVARCHAR,
                                      std::max<SQLULEN>(b.text.size(), 1), 0, b.text.data(), b.indicator,
                                      &b.indicator));
            break;
        }
        case ParamValue::Type::Float:
            b.number = v.number;
            st.check(SQLBindParameter(st.h, n, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_DOUBLE, 15, 0, &b.number, 0,
                                      nullptr));
            break;
        case ParamValue::Type::Integer:
            b.integer = v.integer;
            st.check(SQLBindParameter(st.h, n, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 10, 0, &b.integer,
                                      0, nullptr));
            break;
        case ParamValue::Type::Boolean:
            b.bit = v.boolean ? 1 : 0;
            st.check(
                SQLBindParameter(st.h, n, SQL_PARAM_INPUT, SQL_C_BIT, SQL_BIT, 1, 0, &b.bit, 0, nullptr));
            break;
        case ParamValue::Type::DateTime: {
            const QDate d = v.dateTime.date();
            const QTime t = v.dateTime.time();
            b.ts = SQL_TIMESTAMP_STRUCT{SQLSMALLINT(d.year()),           SQLUSMALLINT(d.month()),
                                        SQLUSMALLINT(d.day()),           SQLUSMALLINT(t.hour()),
                                        SQLUSMALLINT(t.minute()),        SQLUSMALLINT(t.second()),
                                        SQLUINTEGER(t.msec()) * 1000000u};
            st.check(SQLBindParameter(st.h, n, SQL_PARAM_INPUT, SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP, 23,
                                      3, &b.ts, 0, nullptr));
            break;
        }
        }
    }
}

// A result column as the driver describes it.
struct Column
{
    SQLSMALLINT type = 0;
    SQLULEN size = 0; // characters (digits for numbers); 0 when the driver does not know
};

// The result's column names and SQL types.
std::vector<Column> describeColumns(const Statement& st, ResultSet& result)
{
    SQLSMALLINT columns = 0;
    st.check(SQLNumResultCols(st.h, &columns));
    QStringList names;
    std::vector<Column> out;
    for (SQLSMALLINT c = 1; c <= columns; ++c) {
        SQLWCHAR name[256];
        SQLSMALLINT nameLength = 0, type = 0, digits = 0, nullable = 0;
        SQLULEN size = 0;
        st.check(SQLDescribeColW(st.h, SQLUSMALLINT(c), name, SQLSMALLINT(std::size(name)), &nameLength,
                                 &type, &size, &digits, &nullable));
        names << QString::fromUtf16(reinterpret_cast<const char16_t*>(name),
                                    std::min<qsizetype>(nameLength, qsizetype(std::size(name)) - 1));
        out.push_back({type, size});
    }
    result.setColumns(names);
    return out;
}

// Every column is fetched as text, so values of any type arrive whole: numbers, dates and times as
// narrow text, which is plain ASCII in every code page and spares the driver a character-set conversion
// per cell; everything else as wide text. Only BIT columns, which some drivers hand over as a raw byte,
// are fetched as numbers.
SQLSMALLINT fetchType(SQLSMALLINT type)
{
    if (type == SQL_BIT)
        return SQL_C_BIT;
    return asciiText(type) ? SQL_C_CHAR : SQL_C_WCHAR;
}

// Row by row and cell by cell, each text in as many pieces as it takes: for results with columns of
// unbounded size.
void fetchCells(const Statement& st, const std::vector<Column>& columns, ResultSet& result)
{
    std::u16string wide;
    std::string narrow;
    char16_t chunk[2048];
    char narrowChunk[256];
    for (;;) {
        SQLRETURN f = SQLFetch(st.h);
        if (f == SQL_NO_DATA)
            break;
        st.check(f);
        for (SQLSMALLINT c = 1; c <= SQLSMALLINT(columns.size()); ++c) {
            switch (fetchType(columns[std::size_t(c - 1)].type)) {
            case SQL_C_BIT: {
                unsigned char bit = 0;
                SQLLEN indicator = 0;
                st.check(SQLGetData(st.h, SQLUSMALLINT(c), SQL_C_BIT, &bit, sizeof bit, &indicator));
                if (indicator == SQL_NULL_DATA)
                    result.appendNull();
                else
                    result.appendCell(bit ? "1" : "0", 1);
                break;
            }
            case SQL_C_CHAR:
                if (getPieces(st, c, SQL_C_CHAR, narrowChunk, narrow))
                    result.appendCell(narrow.data(), narrow.size());
                else
                    result.appendNull();
                break;
            default:
                if (getPieces(st, c, SQL_C_WCHAR, chunk, wide))
                    appendUtf8(result, wide);
                else
                    result.appendNull();
            }
        }
    }
}

// The widest column, in characters, that is fetched into bound buffers.
constexpr SQLULEN boundColumnLimit = 4000;

// Bytes of one cell's buffer for a column fetched in blocks, its terminator included; 0 when the column
// has no bounded size and must go through fetchCells.
SQLLEN boundWidth(const Column& column)
{
    switch (column.type) {
    case SQL_LONGVARCHAR:
    case SQL_WLONGVARCHAR:
    case SQL_LONGVARBINARY:
    case SQL_BINARY:
    case SQL_VARBINARY:
        return 0;
    default:
        break;
    }
    if (column.size == 0 || column.size > boundColumnLimit)
        return 0;
    switch (fetchType(column.type)) {
    case SQL_C_BIT:
        return 1;
    case SQL_C_CHAR:
        // A number's text adds sign, point and exponent to its digits; a time stamp's is at most 29.
        return SQLLEN(column.size) + 64;
    default:
        // A character outside the Basic Multilingual Plane takes two UTF-16 units.
        return SQLLEN(column.size * 2 + 1) * SQLLEN(sizeof(SQLWCHAR));
    }
}

// Blocks of rows into column-wise bound buffers: one call per block instead of one per cell, which is
// most of the time a large result costs on the client. Returns false, having fetched nothing, when a
// column has no bounded size.
bool fetchBlocks(const Statement& st, const std::vector<Column>& columns, ResultSet& result)
{
    std::vector<SQLLEN> widths;
    SQLLEN rowBytes = 0;
    for (const Column& column : columns) {
        const SQLLEN width = boundWidth(column);
        if (width == 0)
            return false;
        widths.push_back(width);
        rowBytes += width + SQLLEN(sizeof(SQLLEN));
    }
    // Most statements read one row or a few: the first block holds one row, and each next one eight
    // times as many, up to about 1 MiB of buffers.
    const SQLULEN largest = std::clamp<SQLULEN>(SQLULEN((1 << 20) / std::max<SQLLEN>(rowBytes, 1)), 1, 256);
    SQLULEN rows = 0;
    std::vector<std::unique_ptr<char[]>> buffers(columns.size());
    std::vector<std::unique_ptr<SQLLEN[]>> indicators(columns.size());
    std::unique_ptr<SQLUSMALLINT[]> status;
    const auto bindBlock = [&](SQLULEN n) {
        for (std::size_t c = 0; c < columns.size(); ++c) {
            buffers[c].reset(new char[std::size_t(widths[c]) * n]);
            indicators[c].reset(new SQLLEN[n]);
            st.check(SQLBindCol(st.h, SQLUSMALLINT(c + 1), fetchType(columns[c].type), buffers[c].get(),
                                widths[c], indicators[c].get()));
        }
        status.reset(new SQLUSMALLINT[n]);
        st.check(SQLSetStmtAttr(st.h, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(n), 0));
        st.check(SQLSetStmtAttr(st.h, SQL_ATTR_ROW_STATUS_PTR, status.get(), 0));
        rows = n;
    };
    SQLULEN fetched = 0;
    st.check(
        SQLSetStmtAttr(st.h, SQL_ATTR_ROW_BIND_TYPE, reinterpret_cast<SQLPOINTER>(SQL_BIND_BY_COLUMN), 0));
    st.check(SQLSetStmtAttr(st.h, SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0));
    bindBlock(1);
    for (;;) {
        // The MariaDB driver leaves the length of a fixed-size value (BIT) unwritten when it is not NULL:
        // every length starts as a non-NULL one.
        for (std::size_t c = 0; c < columns.size(); ++c)
            std::fill_n(indicators[c].get(), rows, SQLLEN(0));
        const SQLRETURN f = SQLFetch(st.h);
        if (f == SQL_NO_DATA)
            break;
        st.check(f);
        for (SQLULEN r = 0; r < fetched; ++r) {
            if (status[r] == SQL_ROW_ERROR)
                throw DbError(diagnostics(SQL_HANDLE_STMT, st.h));
            for (std::size_t c = 0; c < columns.size(); ++c) {
                const SQLLEN indicator = indicators[c][r];
                if (indicator == SQL_NULL_DATA) {
                    result.appendNull();
                    continue;
                }
                const char* cell = buffers[c].get() + std::size_t(widths[c]) * r;
                const SQLSMALLINT type = fetchType(columns[c].type);
                const SQLLEN terminator = type == SQL_C_WCHAR ? SQLLEN(sizeof(SQLWCHAR)) : 1;
                // The size the driver described was too small: the value would arrive cut.
                if (type != SQL_C_BIT && (indicator == SQL_NO_TOTAL || indicator > widths[c] - terminator))
                    throw DbError(QStringLiteral("Column %1: value longer than the %2 characters the driver "
                                                 "described")
                                      .arg(result.columns().value(qsizetype(c)))
                                      .arg(columns[c].size));
                if (type == SQL_C_BIT)
                    result.appendCell(*cell ? "1" : "0", 1);
                else if (type == SQL_C_CHAR)
                    result.appendCell(cell, std::size_t(indicator));
                else {
                    const QByteArray utf8 =
                        QStringView(reinterpret_cast<const char16_t*>(cell), qsizetype(indicator) / 2)
                            .toUtf8();
                    result.appendCell(utf8.constData(), std::size_t(utf8.size()));
                }
            }
        }
        if (rows < largest)
            bindBlock(std::min(rows * 8, largest));
    }
    return true;
}

void fetchRows(const Statement& st, const std::vector<Column>& columns, ResultSet& result)
{
    if (!fetchBlocks(st, columns, result))
        fetchCells(st, columns, result);
}

// The connection string to connect with: the data source driver's own time-out keys added.
QString connectionStringWithTimeouts(const QString& odbc, const ErpTimeouts& timeouts)
{
    // The SQL Server drivers the agent picks itself honour the ODBC time-out attributes. A data source
    // may name another driver: MariaDB's (the stand-in for SQL Server) ignores the attributes and bounds
    // a server that stops answering only through its own keys; drivers ignore keys they do not know.
    if (!odbc.trimmed().startsWith(QStringLiteral("DSN="), Qt::CaseInsensitive))
        return odbc;
    return odbc + QStringLiteral(";CONN_TIMEOUT=%1;READ_TIMEOUT=%2;WRITE_TIMEOUT=%2")
                      .arg(timeouts.login)
                      .arg(timeouts.statement);
}

} // namespace

ErpConnection::ErpConnection() = default;

ErpConnection::~ErpConnection()
{
    doClose();
}

void ErpConnection::doOpen()
{
    doClose();
    SQLHENV env = SQL_NULL_HENV;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env)))
        throw DbError(QStringLiteral("ODBC driver manager is not available"));
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLHDBC dbc = SQL_NULL_HDBC;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc))) {
        const QString m = diagnostics(SQL_HANDLE_ENV, env);
        SQLFreeHandle(SQL_HANDLE_ENV, env);
        throw DbError(m);
    }
    // A driver that does not know an attribute refuses it and keeps its default: nothing to report.
    SQLSetConnectAttrW(dbc, SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(SQLULEN(m_timeouts.login)),
                       0);
    SQLSetConnectAttrW(dbc, SQL_ATTR_CONNECTION_TIMEOUT,
                       reinterpret_cast<SQLPOINTER>(SQLULEN(m_timeouts.statement)), 0);
    const QString connectionString = connectionStringWithTimeouts(m_connectionString, m_timeouts);
    SQLWCHAR out[1024];
    SQLSMALLINT outLength = 0;
    const SQLRETURN rc = SQLDriverConnectW(dbc, nullptr, w(connectionString), SQL_NTS, out,
                                           SQLSMALLINT(std::size(out)), &outLength, SQL_DRIVER_NOPROMPT);
    if (!SQL_SUCCEEDED(rc)) {
        const QString m = diagnostics(SQL_HANDLE_DBC, dbc);
        SQLFreeHandle(SQL_HANDLE_DBC, dbc);
        SQLFreeHandle(SQL_HANDLE_ENV, env);
        throw DbError(m);
    }
    m_env = env;
    m_dbc = dbc;
}

void ErpConnection::doClose()
{
    if (m_transaction == Transaction::Open)
        m_transaction = Transaction::Lost;
    if (m_dbc) {
        SQLDisconnect(static_cast<SQLHDBC>(m_dbc));
        SQLFreeHandle(SQL_HANDLE_DBC, static_cast<SQLHDBC>(m_dbc));
        m_dbc = nullptr;
    }
    if (m_env) {
        SQLFreeHandle(SQL_HANDLE_ENV, static_cast<SQLHENV>(m_env));
        m_env = nullptr;
    }
}

void ErpConnection::run(const SqlText& sql, const std::vector<ParamValue>& values, ResultSet* result)
{
    if (m_transaction == Transaction::Lost)
        throw DbError(QStringLiteral("The connection was lost inside a transaction"));
    try {
        runStatement(sql, values, result);
    } catch (const LinkLost&) {
        // Nothing usable is left behind: the next statement opens the connection afresh.
        close();
        throw;
    }
}

void ErpConnection::setAutocommit(bool on)
{
    if (!m_dbc)
        throw DbError(QStringLiteral("Connection is not open"));
    const SQLHDBC dbc = static_cast<SQLHDBC>(m_dbc);
    checkOdbc(
        SQLSetConnectAttrW(dbc, SQL_ATTR_AUTOCOMMIT,
                           reinterpret_cast<SQLPOINTER>(SQLULEN(on ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF)),
                           SQL_IS_UINTEGER),
        SQL_HANDLE_DBC, dbc);
}

void ErpConnection::beginTransaction()
{
    if (m_transaction != Transaction::None)
        throw DbError(QStringLiteral("A transaction is already open"));
    open();
    try {
        setAutocommit(false);
    } catch (...) {
        // Half switched is not known: a fresh connection starts with autocommit on.
        close();
        throw;
    }
    m_transaction = Transaction::Open;
}

void ErpConnection::commit()
{
    if (m_transaction == Transaction::Lost) {
        m_transaction = Transaction::None;
        throw DbError(QStringLiteral("The connection was lost inside a transaction"));
    }
    if (m_transaction != Transaction::Open)
        throw DbError(QStringLiteral("No transaction is open"));
    const SQLHDBC dbc = static_cast<SQLHDBC>(m_dbc);
    try {
        checkOdbc(SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_COMMIT), SQL_HANDLE_DBC, dbc);
    } catch (...) {
        // Whether the server still holds the transaction is not known; its session's end undoes it.
        m_transaction = Transaction::None;
        close();
        throw;
    }
    m_transaction = Transaction::None;
    try {
        setAutocommit(true);
    } catch (...) {
        // The commit stands; the next connect starts with autocommit on.
        close();
    }
}

void ErpConnection::rollBack() noexcept
{
    const bool open = m_transaction == Transaction::Open;
    m_transaction = Transaction::None;
    if (!open || !m_dbc)
        return;
    const SQLHDBC dbc = static_cast<SQLHDBC>(m_dbc);
    try {
        checkOdbc(SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_ROLLBACK), SQL_HANDLE_DBC, dbc);
        setAutocommit(true);
    } catch (...) {
        close();
    }
}

void ErpConnection::runStatement(const SqlText& sql, const std::vector<ParamValue>& values, ResultSet* result)
{
    if (!m_dbc)
        throw DbError(QStringLiteral("Connection is not open"));
    Statement st(static_cast<SQLHDBC>(m_dbc));
    // Every statement gives up in time; a driver without statement time-outs answers 01S02 and relies
    // on the keys of connectionStringWithTimeouts.
    SQLSetStmtAttrW(st.h, SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(SQLULEN(m_timeouts.statement)),
                    0);
    std::vector<BoundParam> bound;
    bindParameters(st, values, bound);
    QString text = sql.withPlaceholders(QStringLiteral("?"));
    const SQLRETURN rc = SQLExecDirectW(st.h, w(text), SQL_NTS);
    if (rc != SQL_NO_DATA)
        st.check(rc);
    if (!result)
        return;

    const std::vector<Column> columns = describeColumns(st, *result);
    if (!columns.empty())
        fetchRows(st, columns, *result);
}

} // namespace pavora
