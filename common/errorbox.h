#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace pavora {

// The standard error message box: modal, error icon, OK, captioned with the application title. Tests
// install a handler instead, so no test ever blocks on a modal box.
namespace ErrorBox {
using Handler = std::function<void(const QString& caption, const QString& text)>;
void show(const QString& text);
// Replaces the modal box (an empty handler restores it); returns the previous handler.
Handler setHandler(Handler handler);
// Told every text the box is about to show, modal box or handler alike (the history file listens
// here); an empty listener stops it. Returns the previous listener.
using Listener = std::function<void(const QString& text)>;
Listener setListener(Listener listener);
// True while a box (or the installed handler) is being shown.
bool isOpen();
// The window that owns the box while it is shown (the main window), so the box has no task-bar button
// of its own and comes up over it; a hidden owner (in the tray) leaves the box on its own. Null clears.
void setOwner(QWidget* window);
// The owner the next box gets: the window set, when it is visible; otherwise none.
QWidget* owner();
} // namespace ErrorBox

// Runs one command, timer tick or component event; any error it raises is shown in the standard error
// box, so no exception ever crosses the event loop. Returns false when the command failed.
bool guarded(const std::function<void()>& command);

} // namespace pavora
