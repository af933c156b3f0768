#pragma once

#include <QColor>
#include <QWidget>

class QTimer;

namespace pavora {

// A small busy animation: a ring of sectors, one of them highlighted, advancing one sector per frame.
// It draws nothing while stopped.
class ActivityIndicator : public QWidget
{
    Q_OBJECT
public:
    ActivityIndicator(int size, QColor color, int frameDelayMs, QWidget* parent = nullptr);

    void start();
    void stop();
    bool isAnimating() const;
    int frame() const { return m_frame; }
    int frameDelay() const;

    QSize sizeHint() const override { return {m_size, m_size}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    static constexpr int kSectors = 8;
    int m_size;
    QColor m_color;
    QTimer* m_timer;
    int m_frame = 0;
};

} // namespace pavora
