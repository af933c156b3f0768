#pragma once

#include <QString>

namespace pavora {

// The channels through which every command reports: the log list, the status text, the tray balloon,
// the progress bar and the two busy indicators. The main window implements them on its widgets; core
// code and its tests see only this interface.
class Feedback
{
public:
    virtual ~Feedback() = default;
    virtual void addLog(const QString& line) = 0;    // inserted at the top of the log list
    virtual void setStatus(const QString& text) = 0; // the status bar's single panel
    virtual void setBalloonText(const QString& text) = 0;
    virtual void requestBalloon() = 0; // shown only while the tray icon is visible
    virtual void setProgressMax(int maximum) = 0;
    virtual void setProgressPosition(int position) = 0;
    virtual void setBusy(bool running) = 0;     // ActivityIndicator1: a product push is running
    virtual void setAutoSync(bool running) = 0; // ActivityIndicator2: the automatic switch is on

    // Balloon text, then request: the usual pair.
    void notify(const QString& text)
    {
        setBalloonText(text);
        requestBalloon();
    }
};

} // namespace pavora
