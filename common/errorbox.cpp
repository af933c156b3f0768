/*
 * Holds the error box's process-wide handler, listener, owner and open count, and shows each error
 * through the handler or a modal QMessageBox. guarded() turns anything a command throws into
 * exactly one such box.
 */
#include "errorbox.h"
#include "errortext.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <exception>

namespace pavora {

namespace {
ErrorBox::Handler g_handler;
ErrorBox::Listener g_listener;
int g_open = 0;
QPointer<QWidget> g_owner;
} // namespace

void ErrorBox::show(const QString& text)
{
    if (g_listener)
        g_listener(text);
    const QString caption = applicationTitle(QCoreApplication::applicationFilePath());
    // The guard's destructor decrements on every exit, whether the handler returns or something
    // throws, so isOpen() is true only while showing.
    ++g_open;
    struct Closed
    {
        ~Closed() { --g_open; }
    } closed;
    if (g_handler) {
        g_handler(caption, text);
        return;
    }
    QMessageBox box(QMessageBox::Critical, caption, text, QMessageBox::Ok, owner());
    box.exec();
}

ErrorBox::Handler ErrorBox::setHandler(Handler handler)
{
    // Returning the previous handler lets a caller restore it later.
    std::swap(g_handler, handler);
    return handler;
}

ErrorBox::Listener ErrorBox::setListener(Listener listener)
{
    std::swap(g_listener, listener);
    return listener;
}

void ErrorBox::setOwner(QWidget* window)
{
    g_owner = window;
}

QWidget* ErrorBox::owner()
{
    // QPointer becomes null when the window is destroyed, so a deleted owner never parents a box.
    return g_owner && g_owner->isVisible() ? g_owner.data() : nullptr;
}

bool ErrorBox::isOpen()
{
    return g_open > 0;
}

bool guarded(const std::function<void()>& command)
{
    QString text;
    try {
        command();
        return true;
    } catch (const std::exception& e) {
        text = errorBoxText(e);
    } catch (...) {
        // A thrown object that is not an error shows as an error with an empty text.
        text = QString();
    }
    ErrorBox::show(text);
    return false;
}

} // namespace pavora
