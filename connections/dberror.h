#pragma once

#include <QString>
#include <stdexcept>

namespace pavora {

// The one error type of the database layer. Its text is the server's or driver's own message, so the
// standard error box can show it unchanged.
class DbError : public std::runtime_error
{
public:
    explicit DbError(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

} // namespace pavora
