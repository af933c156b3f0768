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

// A failure whose SQLSTATE is of class 08 (connection exception), or the connection time-out HYT01:
// the link to the server is gone, or the server stopped answering even the driver's own requests. A
// statement time-out (HYT00) is not one: SQL Server ends the statement and keeps the session.
class LinkLost : public DbError
{
public:
    using DbError::DbError;
};

// What the diagnostic records of a failed call say about its kind.
struct Failure
{
    bool linkLost = false;
    bool lockConflict = false;
};

Failure classify(SQLSMALLINT type, SQLHANDLE handle)
{
    Failure f;
    for (SQLSMALLINT i = 1;; ++i) {
        SQLWCHAR state[6] = {};
        SQLINTEGER native = 0;
        SQLSMALLINT length = 0;
        if (!SQL_SUCCEEDED(SQLGetDiagRecW(type, handle, i, state, &native, nullptr, 0, &length)))
            return f;
        if (state[0] == u'0' && state[1] == u'8')
            f.linkLost = true;
        if (state[0] == u'H' && state[1] == u'Y' && state[2] == u'T' && state[3] == u'0' && state[4] == u'1')
            f.linkLost = true;
        // SQL Server's lock time-out and deadlock victim.
        if (native == 1222 || native == 1205)
            f.lockConflict = true;
    }
}

void checkOdbc(SQLRETURN rc, SQLSMALLINT type, SQLHANDLE handle)
{
    if (SQL_SUCCEEDED(rc) || rc == SQL_NO_DATA)
        return;
    const Failure f = classify(type, handle);
    if (f.linkLost)
        throw LinkLost(diagnostics(type, handle));
    if (f.lockConflict)
        throw ErpLockConflict(diagnostics(type, handle));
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

void appendUtf8(ResultSet& result, QStringView value)
{
    const QByteArray utf8 = value.toUtf8();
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

// Text parameters are declared with one size, so that SQL Server compiles one plan for a statement
// and reuses it whatever the lengths of its values: a size per value would cache one plan for every
// combination of lengths. Longer values are declared as nvarchar(max) (SQL_SS_LENGTH_UNLIMITED).
constexpr SQLULEN declaredTextSize = 4000;
constexpr SQLULEN unlimitedTextSize = 0;

void bindParameter(const Statement& st, SQLUSMALLINT n, const ParamValue& v, BoundParam& b)
{
    switch (v.type) {
    case ParamValue::Type::Text:
        b.text = v.text.toStdU16String();
        // The exact length in bytes: a length that counted a terminator would send it along.
        b.indicator = SQLLEN(b.text.size() * sizeof(char16_t));
        st.check(SQLBindParameter(st.h, n, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WVARCHAR,
                                  b.text.size() <= declaredTextSize ? declaredTextSize : unlimitedTextSize, 0,
                                  b.text.data(), b.indicator, &b.indicator));
        return;
    case ParamValue::Type::Float:
        b.number = v.number;
        st.check(SQLBindParameter(st.h, n, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_DOUBLE, 15, 0, &b.number, 0,
                                  nullptr));
        return;
    case ParamValue::Type::Integer:
        b.integer = v.integer;
        st.check(SQLBindParameter(st.h, n, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 10, 0, &b.integer, 0,
                                  nullptr));
        return;
    case ParamValue::Type::Boolean:
        b.bit = v.boolean ? 1 : 0;
        st.check(SQLBindParameter(st.h, n, SQL_PARAM_INPUT, SQL_C_BIT, SQL_BIT, 1, 0, &b.bit, 0, nullptr));
        return;
    case ParamValue::Type::DateTime: {
        const QDate d = v.dateTime.date();
        const QTime t = v.dateTime.time();
        b.ts = SQL_TIMESTAMP_STRUCT{SQLSMALLINT(d.year()),           SQLUSMALLINT(d.month()),
                                    SQLUSMALLINT(d.day()),           SQLUSMALLINT(t.hour()),
                                    SQLUSMALLINT(t.minute()),        SQLUSMALLINT(t.second()),
                                    SQLUINTEGER(t.msec()) * 1000000u};
        st.check(SQLBindParameter(st.h, n, SQL_PARAM_INPUT, SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP, 23, 3,
                                  &b.ts, 0, nullptr));
        return;
    }
    }
}

// Binds one value per marker, in order. `bound` holds the values' storage and must outlive the run.
void bindParameters(const Statement& st, const std::vector<ParamValue>& values,
                    std::vector<BoundParam>& bound)
{
    bound.assign(values.size(), BoundParam{});
    for (std::size_t i = 0; i < values.size(); ++i)
        bindParameter(st, SQLUSMALLINT(i + 1), values[i], bound[i]);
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
                    appendUtf8(result, QStringView(wide.data(), qsizetype(wide.size())));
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

// Column-wise bound buffers for blocks of rows.
class BlockBuffers
{
public:
    BlockBuffers(const Statement& st, const std::vector<Column>& columns, std::vector<SQLLEN> widths)
        : m_st(st), m_columns(columns), m_widths(std::move(widths)), m_buffers(columns.size()),
          m_indicators(columns.size())
    {
        st.check(SQLSetStmtAttr(st.h, SQL_ATTR_ROW_BIND_TYPE,
                                reinterpret_cast<SQLPOINTER>(SQL_BIND_BY_COLUMN), 0));
        st.check(SQLSetStmtAttr(st.h, SQL_ATTR_ROWS_FETCHED_PTR, &m_fetched, 0));
    }

    // Binds buffers for blocks of `rows` rows.
    void bind(SQLULEN rows)
    {
        for (std::size_t c = 0; c < m_columns.size(); ++c) {
            m_buffers[c].reset(new char[std::size_t(m_widths[c]) * rows]);
            m_indicators[c].reset(new SQLLEN[rows]);
            m_st.check(SQLBindCol(m_st.h, SQLUSMALLINT(c + 1), fetchType(m_columns[c].type),
                                  m_buffers[c].get(), m_widths[c], m_indicators[c].get()));
        }
        m_status.reset(new SQLUSMALLINT[rows]);
        m_st.check(SQLSetStmtAttr(m_st.h, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(rows), 0));
        m_st.check(SQLSetStmtAttr(m_st.h, SQL_ATTR_ROW_STATUS_PTR, m_status.get(), 0));
        m_rows = rows;
    }

    // Fetches the next block; false at the end of the result.
    bool fetch()
    {
        // The MariaDB driver leaves the length of a fixed-size value (BIT) unwritten when it is not NULL:
        // every length starts as a non-NULL one.
        for (std::size_t c = 0; c < m_columns.size(); ++c)
            std::fill_n(m_indicators[c].get(), m_rows, SQLLEN(0));
        const SQLRETURN f = SQLFetch(m_st.h);
        if (f == SQL_NO_DATA)
            return false;
        m_st.check(f);
        return true;
    }

    SQLULEN rows() const { return m_rows; }
    SQLULEN fetched() const { return m_fetched; }

    // Appends row `r` of the block to the result.
    void appendRow(SQLULEN r, ResultSet& result) const
    {
        if (m_status[r] == SQL_ROW_ERROR)
            throw DbError(diagnostics(SQL_HANDLE_STMT, m_st.h));
        for (std::size_t c = 0; c < m_columns.size(); ++c)
            appendCell(c, r, result);
    }

private:
    void appendCell(std::size_t c, SQLULEN r, ResultSet& result) const
    {
        const SQLLEN indicator = m_indicators[c][r];
        if (indicator == SQL_NULL_DATA) {
            result.appendNull();
            return;
        }
        const char* cell = m_buffers[c].get() + std::size_t(m_widths[c]) * r;
        const SQLSMALLINT type = fetchType(m_columns[c].type);
        const SQLLEN terminator = type == SQL_C_WCHAR ? SQLLEN(sizeof(SQLWCHAR)) : 1;
        // The size the driver described was too small: the value would arrive cut.
        if (type != SQL_C_BIT && (indicator == SQL_NO_TOTAL || indicator > m_widths[c] - terminator))
            throw DbError(
                QStringLiteral("Column %1: value longer than the %2 characters the driver described")
                    .arg(result.columns().value(qsizetype(c)))
                    .arg(m_columns[c].size));
        if (type == SQL_C_BIT)
            result.appendCell(*cell ? "1" : "0", 1);
        else if (type == SQL_C_CHAR)
            result.appendCell(cell, std::size_t(indicator));
        else
            appendUtf8(result,
                       QStringView(reinterpret_cast<const char16_t*>(cell), qsizetype(indicator) / 2));
    }

    const Statement& m_st;
    const std::vector<Column>& m_columns;
    std::vector<SQLLEN> m_widths;
    std::vector<std::unique_ptr<char[]>> m_buffers;
    std::vector<std::unique_ptr<SQLLEN[]>> m_indicators;
    std::unique_ptr<SQLUSMALLINT[]> m_status;
    SQLULEN m_rows = 0;
    SQLULEN m_fetched = 0;
};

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
    BlockBuffers block(st, columns, std::move(widths));
    block.bind(1);
    while (block.fetch()) {
        for (SQLULEN r = 0; r < block.fetched(); ++r)
            block.appendRow(r, result);
        if (block.rows() < largest)
            block.bind(std::min(block.rows() * 8, largest));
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

// The driver's answer to a SQLGetInfoW text request; empty when it has none.
QString infoText(SQLHDBC dbc, SQLUSMALLINT item)
{
    SQLWCHAR text[256] = {};
    SQLSMALLINT length = 0;
    if (!SQL_SUCCEEDED(SQLGetInfoW(dbc, item, text, SQLSMALLINT(sizeof(text)), &length)))
        return {};
    return QString::fromUtf16(
        reinterpret_cast<const char16_t*>(text),
        std::min<qsizetype>(length / qsizetype(sizeof(SQLWCHAR)), qsizetype(std::size(text)) - 1));
}

} // namespace

QStringList erpSessionStatements(const QString& dbmsName, const ErpTimeouts& timeouts)
{
    const int lock = std::max(1, timeouts.lock);
    if (dbmsName.contains(QStringLiteral("SQL Server"), Qt::CaseInsensitive))
        return {QStringLiteral("SET LOCK_TIMEOUT %1").arg(lock * 1000),
                QStringLiteral("SET DEADLOCK_PRIORITY LOW")};
    if (dbmsName.contains(QStringLiteral("MariaDB"), Qt::CaseInsensitive) ||
        dbmsName.contains(QStringLiteral("MySQL"), Qt::CaseInsensitive))
        return {QStringLiteral("SET SESSION innodb_lock_wait_timeout=%1").arg(lock)};
    return {};
}

// The environment and connection handles of one session, freed when it ends, except while the driver
// still counts the connection as connected: a connected handle is never freed (the driver manager
// would refuse it anyway), it is left to the process's end.
struct ErpConnection::Session
{
    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    bool connected = false;

    Session()
    {
        if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env)))
            throw DbError(QStringLiteral("ODBC driver manager is not available"));
        SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc))) {
            const QString m = diagnostics(SQL_HANDLE_ENV, env);
            SQLFreeHandle(SQL_HANDLE_ENV, env);
            throw DbError(m);
        }
    }
    ~Session()
    {
        if (connected)
            return;
        SQLFreeHandle(SQL_HANDLE_DBC, dbc);
        SQLFreeHandle(SQL_HANDLE_ENV, env);
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Ends whatever transaction is open and disconnects; rolled back and tried once more when the
    // driver refuses. Returns the driver's message when it still refuses.
    QString disconnect()
    {
        QString refusal;
        for (int attempt = 0; attempt < 2; ++attempt) {
            SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_ROLLBACK);
            SQLSetConnectAttrW(dbc, SQL_ATTR_AUTOCOMMIT,
                               reinterpret_cast<SQLPOINTER>(SQLULEN(SQL_AUTOCOMMIT_ON)), SQL_IS_UINTEGER);
            const SQLRETURN rc = SQLDisconnect(dbc);
            if (SQL_SUCCEEDED(rc)) {
                connected = false;
                return {};
            }
            refusal = diagnostics(SQL_HANDLE_DBC, dbc);
        }
        return refusal;
    }
};

ErpConnection::ErpConnection() = default;

ErpConnection::~ErpConnection()
{
    closeQuietly();
}

void ErpConnection::closeQuietly() noexcept
{
    try {
        // Also a session not yet counted as open: one whose after-connect statements failed.
        if (isOpen())
            close();
        else
            doClose();
    } catch (...) {
        // The handles are kept (see doClose); nobody is left to tell.
    }
}

void ErpConnection::doOpen()
{
    closeQuietly();
    // A session that refused to disconnect at its close is asked once more; if it still refuses, it
    // stays allocated, never freed while connected, and a new one is opened beside it.
    if (m_refused && m_refused->disconnect().isEmpty())
        m_refused.reset();
    else if (m_refused)
        (void)m_refused.release();
    auto session = std::make_unique<Session>();
    // A driver that does not know an attribute refuses it and keeps its default: nothing to report.
    SQLSetConnectAttrW(session->dbc, SQL_ATTR_LOGIN_TIMEOUT,
                       reinterpret_cast<SQLPOINTER>(SQLULEN(m_timeouts.login)), 0);
    SQLSetConnectAttrW(session->dbc, SQL_ATTR_CONNECTION_TIMEOUT,
                       reinterpret_cast<SQLPOINTER>(SQLULEN(m_timeouts.statement)), 0);
    const QString connectionString = connectionStringWithTimeouts(m_connectionString, m_timeouts);
    SQLWCHAR out[1024];
    SQLSMALLINT outLength = 0;
    const SQLRETURN rc = SQLDriverConnectW(session->dbc, nullptr, w(connectionString), SQL_NTS, out,
                                           SQLSMALLINT(std::size(out)), &outLength, SQL_DRIVER_NOPROMPT);
    if (!SQL_SUCCEEDED(rc))
        throw DbError(diagnostics(SQL_HANDLE_DBC, session->dbc));
    session->connected = true;
    m_session = std::move(session);
    try {
        for (const QString& statement :
             erpSessionStatements(infoText(m_session->dbc, SQL_DBMS_NAME), m_timeouts))
            runStatement(SqlText::parse(statement), {}, nullptr);
    } catch (...) {
        closeQuietly();
        throw;
    }
}

void ErpConnection::doClose()
{
    if (m_transaction == Transaction::Open || m_transaction == Transaction::RolledBack)
        m_transaction = Transaction::Lost;
    if (!m_session)
        return;
    std::unique_ptr<Session> session = std::move(m_session);
    const QString refusal = session->disconnect();
    if (refusal.isEmpty())
        return;
    m_refused = std::move(session);
    throw DbError(QStringLiteral("The ERP connection could not be closed: ") + refusal);
}

void ErpConnection::abandonTransaction() noexcept
{
    if (m_transaction != Transaction::Open)
        return;
    m_transaction = Transaction::RolledBack;
    const SQLHDBC dbc = m_session ? m_session->dbc : SQL_NULL_HDBC;
    if (dbc && SQL_SUCCEEDED(SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_ROLLBACK)))
        return;
    // Whether the server still holds the transaction is not known; its session's end undoes it.
    closeQuietly();
}

void ErpConnection::run(const SqlText& sql, const std::vector<ParamValue>& values, ResultSet* result)
{
    if (m_transaction == Transaction::Lost)
        throw DbError(QStringLiteral("The connection was lost inside a transaction"));
    if (m_transaction == Transaction::RolledBack)
        throw DbError(QStringLiteral("The transaction was rolled back after an error"));
    try {
        runStatement(sql, values, result);
    } catch (const DbError& e) {
        // Before anything else: no lock of the agent may outlive the error that ended its transaction.
        abandonTransaction();
        // Nothing usable is left behind a lost link: the next statement opens the connection afresh.
        if (dynamic_cast<const LinkLost*>(&e))
            closeQuietly();
        throw;
    }
}

void ErpConnection::setAutocommit(bool on)
{
    if (!m_session)
        throw DbError(QStringLiteral("Connection is not open"));
    const SQLHDBC dbc = m_session->dbc;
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
        closeQuietly();
        throw;
    }
    m_transaction = Transaction::Open;
}

void ErpConnection::commit()
{
    if (m_transaction == Transaction::Lost || m_transaction == Transaction::RolledBack) {
        const bool lost = m_transaction == Transaction::Lost;
        rollBack();
        throw DbError(lost ? QStringLiteral("The connection was lost inside a transaction")
                           : QStringLiteral("The transaction was rolled back after an error"));
    }
    if (m_transaction != Transaction::Open)
        throw DbError(QStringLiteral("No transaction is open"));
    const SQLHDBC dbc = m_session->dbc;
    try {
        checkOdbc(SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_COMMIT), SQL_HANDLE_DBC, dbc);
    } catch (...) {
        abandonTransaction();
        rollBack();
        throw;
    }
    m_transaction = Transaction::None;
    try {
        setAutocommit(true);
    } catch (...) {
        // The commit stands; the next connect starts with autocommit on.
        closeQuietly();
    }
}

void ErpConnection::rollBack() noexcept
{
    const Transaction was = m_transaction;
    m_transaction = Transaction::None;
    if (was == Transaction::None || was == Transaction::Lost || !m_session)
        return;
    try {
        const SQLHDBC dbc = m_session->dbc;
        if (was == Transaction::Open)
            checkOdbc(SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_ROLLBACK), SQL_HANDLE_DBC, dbc);
        setAutocommit(true);
    } catch (...) {
        closeQuietly();
    }
}

void ErpConnection::runStatement(const SqlText& sql, const std::vector<ParamValue>& values, ResultSet* result)
{
    if (!m_session)
        throw DbError(QStringLiteral("Connection is not open"));
    Statement st(m_session->dbc);
    // Every statement gives up in time; a driver without statement time-outs answers 01S02 and relies
    // on the keys of connectionStringWithTimeouts.
    SQLSetStmtAttrW(st.h, SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(SQLULEN(m_timeouts.statement)),
                    0);
    std::vector<BoundParam> bound;
    bindParameters(st, values, bound);
    const QString text = sql.withPlaceholders(QStringLiteral("?"));
    const SQLRETURN rc = SQLExecDirectW(st.h, w(text), SQL_NTS);
    if (rc != SQL_NO_DATA)
        st.check(rc);
    if (result) {
        const std::vector<Column> columns = describeColumns(st, *result);
        if (!columns.empty())
            fetchRows(st, columns, *result);
    }
    // Every further result is read too: an error raised after the first (a trigger's, say) arrives
    // only there, and SQL Server keeps the connection busy until the last one is read.
    for (;;) {
        const SQLRETURN more = SQLMoreResults(st.h);
        if (more == SQL_NO_DATA)
            break;
        st.check(more);
    }
}

} // namespace pavora
