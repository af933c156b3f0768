#pragma once

#include <QString>
#include <exception>

namespace pavora {

// The standard error box's text: the innermost error's message, with a full stop appended unless the
// text is empty or its last character's code is at most that of ".".
QString errorBoxText(const std::exception& e);
QString errorBoxText(const QString& message);
// The application title: the executable's file name up to its first dot, every letter after the first
// in lower case ("PAVORA.EXE" -> "Pavora").
QString applicationTitle(const QString& executablePath);

} // namespace pavora
