/*
 * Builds the error box's text from an exception's innermost nested message, and the window title
 * from the executable's file name.
 */
#include "errortext.h"
#include "error.h"

#include <QFileInfo>

namespace pavora {

namespace {
QString innermostMessage(const std::exception& e)
{
    try {
        // Recurses while the exception holds a nested one; a nested exception not derived from
        // std::exception yields empty text.
        std::rethrow_if_nested(e);
    } catch (const std::exception& inner) {
        return innermostMessage(inner);
    } catch (...) {
        return QString();
    }
    if (const auto* error = dynamic_cast<const Error*>(&e))
        return error->message();
    return QString::fromUtf8(e.what());
}
} // namespace

QString errorBoxText(const QString& message)
{
    // Example: "Done!" stays as it is, since '!' (0x21) lies below '.' (0x2E), while "Saved"
    // becomes "Saved.".
    if (message.isEmpty() || message.back().unicode() <= u'.')
        return message;
    return message + u'.';
}

QString errorBoxText(const std::exception& e)
{
    return errorBoxText(innermostMessage(e));
}

QString applicationTitle(const QString& executablePath)
{
    const QString name = QFileInfo(executablePath).fileName();
    const QString stem = name.left(name.indexOf(u'.') < 0 ? name.size() : name.indexOf(u'.'));
    return stem.left(1) + stem.mid(1).toLower();
}

} // namespace pavora
