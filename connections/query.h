#pragma once

#include "connection.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace pavora {

// A statement object bound to one connection: its whole text is set before each use, named parameters
// (":pKod") are bound by name, and a row-returning statement is opened as a static cursor holding every
// row, standing on the first one.
class Query
{
public:
    Query(Connection& connection, QString objectName);
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    const QString& objectName() const { return m_name; }
    Connection& connection() const { return m_connection; }

    // Replaces the whole text; an open result is closed and the parameters become those of the new text.
    void setText(const QString& text);
    const QString& text() const { return m_text; }
    QStringList parameterNames() const;

    // Binds the value to every marker of that name (case-insensitively); throws for an unknown name.
    void bind(const QString& name, ParamValue value);
    void bindText(const QString& name, const QString& value)
    {
        bind(name, {.type = ParamValue::Type::Text, .text = value});
    }
    void bindFloat(const QString& name, double value)
    {
        bind(name, {.type = ParamValue::Type::Float, .number = value});
    }
    void bindInteger(const QString& name, qint32 value)
    {
        bind(name, {.type = ParamValue::Type::Integer, .integer = value});
    }
    void bindBoolean(const QString& name, bool value)
    {
        bind(name, {.type = ParamValue::Type::Boolean, .boolean = value});
    }
    void bindDateTime(const QString& name, const QDateTime& value)
    {
        bind(name, {.type = ParamValue::Type::DateTime, .dateTime = value});
    }

    // Columns every result of this object must carry; an open lacking one fails and stays closed.
    void setDeclaredFields(const QStringList& fields) { m_declared = fields; }
    const QStringList& declaredFields() const { return m_declared; }

    // Runs after every move onto a row: an open that finds rows, next, last, moveTo another row.
    void setAfterMove(std::function<void()> handler) { m_afterMove = std::move(handler); }

    // Views over the result, told apart from the after-move handler (which belongs to the owning
    // window): Reset after every successful open and after the close of an open result, Moved after
    // every move onto a row, following the after-move handler. Observers must not throw.
    enum class Change
    {
        Reset,
        Moved
    };
    using Observer = std::function<void(Change)>;
    // Returns a handle for removeObserver.
    int addObserver(Observer observer);
    void removeObserver(int handle);

    // Runs the statement afresh (also when already open), opening the connection first if it is closed.
    void open();
    // Runs a statement that returns no rows; committed at once.
    void execute();
    void close();
    bool isOpen() const { return m_isOpen; }

    // Result navigation; these fail with DbError on a closed object.
    int rowCount() const;
    int recNo() const; // 1-based current row, -1 without one
    bool eof() const;  // past the last row, or an empty result
    void next();
    void last();
    void first();
    void moveTo(int recNo); // 1-based

    // The current row's column by name, case-insensitively; NULL reads as "", 0 or false.
    QString asText(const QString& column) const;
    double asFloat(const QString& column) const;
    qint32 asInteger(const QString& column) const;
    bool asBoolean(const QString& column) const;
    bool isNull(const QString& column) const;

    // Direct access to the fetched result, for views and exports that read cells without moving.
    const ResultSet& result() const;

    // Conversions of a stored cell, shared with views over the result.
    static double toFloat(const QByteArray& utf8);
    static qint32 toInteger(const QByteArray& utf8);
    static bool toBoolean(const QByteArray& utf8);

private:
    void requireOpen() const;
    int columnOrThrow(const QString& column) const;
    std::vector<ParamValue> markerValues() const;
    void moved();
    void notify(Change change);

    Connection& m_connection;
    QString m_name;
    QString m_text;
    SqlText m_sql;
    QStringList m_paramNames;
    // Case-folded name -> its index in m_paramNames, and each marker's index in m_paramNames, so that a
    // statement with hundreds of markers binds in linear time.
    QHash<QString, qsizetype> m_paramIndex;
    std::vector<qsizetype> m_markerParam;
    std::vector<std::optional<ParamValue>>
        m_params; // one per distinct name, in m_paramNames order; empty until bound
    QStringList m_declared;
    std::function<void()> m_afterMove;
    std::vector<std::pair<int, Observer>> m_observers;
    int m_lastObserver = 0;

    bool m_isOpen = false;
    ResultSet m_result;
    int m_row = 0; // 0-based; == rowCount() when past the end
};

} // namespace pavora
