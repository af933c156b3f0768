// A test-only layer over the ODBC driver manager (loaded with LD_PRELOAD) that makes the MariaDB
// stand-in refuse what SQL Server's drivers refuse, so the tests meet SQL Server's rules:
//
//  - a second execution on a connection whose previous result is neither fetched to its end nor
//    closed fails with "Connection is busy with results for another command" (the MariaDB driver
//    quietly caches the pending rows instead);
//  - SQLDisconnect on a live connection with autocommit off fails with 25000 and leaves it connected
//    (the MariaDB driver rolls back and disconnects); the driver manager then refuses to free it;
//  - the server's statement time-out (max_statement_time, error 1969) reads as HYT00, its lock wait
//    time-out (1205) as SQL Server's 1222 and its deadlock (1213) as SQL Server's 1205 (SQLSTATE 40001).
//
// Every other call goes straight to the driver manager, found with dlsym(RTLD_NEXT). Nothing here
// links the driver manager, so a preloaded process that never uses ODBC is not affected.
#include <sql.h>
#include <sqlext.h>

#include <dlfcn.h>

#include <cstring>
#include <map>
#include <mutex>
#include <string>

namespace {

template <typename F> F real(const char* name)
{
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

struct Refusal
{
    std::u16string state;
    SQLINTEGER native = 0;
    std::u16string text;
};

std::mutex lock;
std::map<SQLHANDLE, SQLHANDLE> parentOf; // statement -> its connection
std::map<SQLHANDLE, SQLHANDLE> busyWith; // connection -> the statement whose result is pending
std::map<SQLHANDLE, Refusal> refusals;   // handle -> the diagnostic of the call this layer refused

void forget(SQLHANDLE handle)
{
    std::lock_guard guard(lock);
    refusals.erase(handle);
}

void refuse(SQLHANDLE handle, const char16_t* state, SQLINTEGER native, const char16_t* text)
{
    std::lock_guard guard(lock);
    refusals[handle] = Refusal{state, native, text};
}

// The statement's result is pending (it has columns) or done.
void setPending(SQLHSTMT stmt, bool pending)
{
    std::lock_guard guard(lock);
    const auto parent = parentOf.find(stmt);
    if (parent == parentOf.end())
        return;
    if (pending)
        busyWith[parent->second] = stmt;
    else if (busyWith.count(parent->second) && busyWith[parent->second] == stmt)
        busyWith.erase(parent->second);
}

bool hasResult(SQLHSTMT stmt)
{
    SQLSMALLINT columns = 0;
    static const auto numResultCols = real<SQLRETURN (*)(SQLHSTMT, SQLSMALLINT*)>("SQLNumResultCols");
    return SQL_SUCCEEDED(numResultCols(stmt, &columns)) && columns > 0;
}

// True when the statement may not run: another result of its connection is still pending.
bool connectionBusy(SQLHSTMT stmt)
{
    forget(stmt);
    bool busy = false;
    {
        std::lock_guard guard(lock);
        const auto parent = parentOf.find(stmt);
        busy = parent != parentOf.end() && busyWith.count(parent->second) != 0;
    }
    if (busy)
        refuse(stmt, u"HY000", 0,
               u"[Stand-in][SQL Server]Connection is busy with results for another command");
    return busy;
}

template <typename Run> SQLRETURN execute(SQLHSTMT stmt, Run run)
{
    if (connectionBusy(stmt))
        return SQL_ERROR;
    const SQLRETURN rc = run();
    if (SQL_SUCCEEDED(rc))
        setPending(stmt, hasResult(stmt));
    return rc;
}

SQLRETURN fetched(SQLHSTMT stmt, SQLRETURN rc)
{
    if (rc == SQL_NO_DATA || rc == SQL_ERROR)
        setPending(stmt, false);
    return rc;
}

// SQL Server's numbering of the stand-in's errors.
void translate(char16_t* state, SQLINTEGER* native)
{
    const auto setState = [&](const char16_t* s) {
        if (state)
            std::memcpy(state, s, 6 * sizeof(char16_t));
    };
    if (!native)
        return;
    switch (*native) {
    case 1969: // statement time-out
        setState(u"HYT00");
        break;
    case 1205: // lock wait time-out
        *native = 1222;
        setState(u"HY000");
        break;
    case 1213: // deadlock victim
        *native = 1205;
        setState(u"40001");
        break;
    default:
        break;
    }
}

} // namespace

extern "C" {

SQLRETURN SQLAllocHandle(SQLSMALLINT type, SQLHANDLE input, SQLHANDLE* output)
{
    static const auto next = real<SQLRETURN (*)(SQLSMALLINT, SQLHANDLE, SQLHANDLE*)>("SQLAllocHandle");
    const SQLRETURN rc = next(type, input, output);
    if (type == SQL_HANDLE_STMT && SQL_SUCCEEDED(rc) && output) {
        std::lock_guard guard(lock);
        parentOf[*output] = input;
    }
    return rc;
}

SQLRETURN SQLFreeHandle(SQLSMALLINT type, SQLHANDLE handle)
{
    static const auto next = real<SQLRETURN (*)(SQLSMALLINT, SQLHANDLE)>("SQLFreeHandle");
    if (type == SQL_HANDLE_STMT)
        setPending(handle, false);
    const SQLRETURN rc = next(type, handle);
    if (SQL_SUCCEEDED(rc)) {
        std::lock_guard guard(lock);
        parentOf.erase(handle);
        refusals.erase(handle);
        busyWith.erase(handle);
    }
    return rc;
}

SQLRETURN SQLExecDirectW(SQLHSTMT stmt, SQLWCHAR* text, SQLINTEGER length)
{
    static const auto next = real<SQLRETURN (*)(SQLHSTMT, SQLWCHAR*, SQLINTEGER)>("SQLExecDirectW");
    return execute(stmt, [&] { return next(stmt, text, length); });
}

SQLRETURN SQLExecDirect(SQLHSTMT stmt, SQLCHAR* text, SQLINTEGER length)
{
    static const auto next = real<SQLRETURN (*)(SQLHSTMT, SQLCHAR*, SQLINTEGER)>("SQLExecDirect");
    return execute(stmt, [&] { return next(stmt, text, length); });
}

SQLRETURN SQLExecute(SQLHSTMT stmt)
{
    static const auto next = real<SQLRETURN (*)(SQLHSTMT)>("SQLExecute");
    return execute(stmt, [&] { return next(stmt); });
}

SQLRETURN SQLFetch(SQLHSTMT stmt)
{
    static const auto next = real<SQLRETURN (*)(SQLHSTMT)>("SQLFetch");
    forget(stmt);
    return fetched(stmt, next(stmt));
}

SQLRETURN SQLFetchScroll(SQLHSTMT stmt, SQLSMALLINT orientation, SQLLEN offset)
{
    static const auto next = real<SQLRETURN (*)(SQLHSTMT, SQLSMALLINT, SQLLEN)>("SQLFetchScroll");
    forget(stmt);
    return fetched(stmt, next(stmt, orientation, offset));
}

SQLRETURN SQLMoreResults(SQLHSTMT stmt)
{
    static const auto next = real<SQLRETURN (*)(SQLHSTMT)>("SQLMoreResults");
    forget(stmt);
    const SQLRETURN rc = next(stmt);
    setPending(stmt, SQL_SUCCEEDED(rc) && hasResult(stmt));
    return rc;
}

SQLRETURN SQLFreeStmt(SQLHSTMT stmt, SQLUSMALLINT option)
{
    static const auto next = real<SQLRETURN (*)(SQLHSTMT, SQLUSMALLINT)>("SQLFreeStmt");
    forget(stmt);
    if (option == SQL_CLOSE || option == SQL_DROP)
        setPending(stmt, false);
    return next(stmt, option);
}

SQLRETURN SQLCloseCursor(SQLHSTMT stmt)
{
    static const auto next = real<SQLRETURN (*)(SQLHSTMT)>("SQLCloseCursor");
    forget(stmt);
    setPending(stmt, false);
    return next(stmt);
}

SQLRETURN SQLEndTran(SQLSMALLINT type, SQLHANDLE handle, SQLSMALLINT completion)
{
    static const auto next = real<SQLRETURN (*)(SQLSMALLINT, SQLHANDLE, SQLSMALLINT)>("SQLEndTran");
    forget(handle);
    return next(type, handle, completion);
}

SQLRETURN SQLSetConnectAttrW(SQLHDBC dbc, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER length)
{
    static const auto next =
        real<SQLRETURN (*)(SQLHDBC, SQLINTEGER, SQLPOINTER, SQLINTEGER)>("SQLSetConnectAttrW");
    forget(dbc);
    return next(dbc, attribute, value, length);
}

SQLRETURN SQLDisconnect(SQLHDBC dbc)
{
    static const auto next = real<SQLRETURN (*)(SQLHDBC)>("SQLDisconnect");
    static const auto getAttr =
        real<SQLRETURN (*)(SQLHDBC, SQLINTEGER, SQLPOINTER, SQLINTEGER, SQLINTEGER*)>("SQLGetConnectAttr");
    forget(dbc);
    SQLULEN autocommit = SQL_AUTOCOMMIT_ON;
    SQLULEN dead = SQL_CD_FALSE;
    const bool manual = SQL_SUCCEEDED(getAttr(dbc, SQL_ATTR_AUTOCOMMIT, &autocommit, 0, nullptr)) &&
                        autocommit == SQL_AUTOCOMMIT_OFF;
    // A link that is gone holds no transaction on the server: that disconnect goes through.
    if (manual && SQL_SUCCEEDED(getAttr(dbc, SQL_ATTR_CONNECTION_DEAD, &dead, 0, nullptr)) &&
        dead == SQL_CD_FALSE) {
        refuse(dbc, u"25000", 0, u"[Stand-in][SQL Server]Invalid transaction state");
        return SQL_ERROR;
    }
    return next(dbc);
}

SQLRETURN SQLGetDiagRecW(SQLSMALLINT type, SQLHANDLE handle, SQLSMALLINT record, SQLWCHAR* state,
                         SQLINTEGER* native, SQLWCHAR* text, SQLSMALLINT capacity, SQLSMALLINT* length)
{
    static const auto next = real<SQLRETURN (*)(SQLSMALLINT, SQLHANDLE, SQLSMALLINT, SQLWCHAR*, SQLINTEGER*,
                                                SQLWCHAR*, SQLSMALLINT, SQLSMALLINT*)>("SQLGetDiagRecW");
    Refusal refusal;
    bool refused = false;
    {
        std::lock_guard guard(lock);
        const auto it = refusals.find(handle);
        if (it != refusals.end()) {
            refusal = it->second;
            refused = true;
        }
    }
    if (!refused) {
        const SQLRETURN rc = next(type, handle, record, state, native, text, capacity, length);
        if (SQL_SUCCEEDED(rc))
            translate(reinterpret_cast<char16_t*>(state), native);
        return rc;
    }
    if (record != 1)
        return SQL_NO_DATA;
    if (state)
        std::memcpy(state, refusal.state.c_str(), 6 * sizeof(char16_t));
    if (native)
        *native = refusal.native;
    const std::size_t n = refusal.text.size();
    if (length)
        *length = SQLSMALLINT(n);
    if (text && capacity > 0) {
        const std::size_t copied = std::min<std::size_t>(n, std::size_t(capacity - 1));
        std::memcpy(text, refusal.text.data(), copied * sizeof(char16_t));
        text[copied] = 0;
        return copied < n ? SQL_SUCCESS_WITH_INFO : SQL_SUCCESS;
    }
    return SQL_SUCCESS;
}

} // extern "C"
