#pragma once

#include <QString>
#include <stdexcept>

namespace pavora {

// The one error type of the program. It carries its text as a QString, so the standard error box shows
// it unchanged; what() holds the same text in UTF-8 for code that knows only std::exception.
class Error : public std::runtime_error
{
public:
    explicit Error(const QString& message) : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

} // namespace pavora
