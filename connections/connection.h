#pragma once

#include "dberror.h"
#include "resultset.h"
#include "sqltext.h"

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <functional>
#include <vector>

namespace pavora {

// A parameter value as bound by name on a statement object. A statement runs only once every marker
// has a value, so the connections never see an unbound one.
struct ParamValue
{
    enum class Type
    {
        Text,
        Float,
        Integer,
        Boolean,
        DateTime
    };
    // Every member has an initializer, so that a designated initializer may name only the ones it sets
    // (GCC 12 warns about a class-type member without one).
    Type type = Type::Text;
    QString text{};
    double number = 0;
    qint32 integer = 0;
    bool boolean = false;
    QDateTime dateTime{};
};

// One database connection. Statements open it implicitly with the parameters last applied; every
// successful open runs the after-connect hook. Nothing here retries or catches.
class Connection
{
public:
    virtual ~Connection() = default;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    bool isOpen() const { return m_open; }
    // Connects with the parameters in force (no-op when already open), then runs the after-connect hook.
    void open();
    // Closes the connection if it is open.
    void close();

    void setAfterConnect(std::function<void()> hook) { m_afterConnect = std::move(hook); }

    // Runs one statement on the open connection. `values` holds one value per marker of `sql`, in order.
    // With `result`, every row is fetched into it; without, the statement is only executed.
    virtual void run(const SqlText& sql, const std::vector<ParamValue>& values, ResultSet* result) = 0;

protected:
    Connection() = default;
    virtual void doOpen() = 0;
    virtual void doClose() = 0;

private:
    bool m_open = false;
    std::function<void()> m_afterConnect;
};

} // namespace pavora
