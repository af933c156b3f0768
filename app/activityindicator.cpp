/*
 * Draws a ring of eight sectors, one opaque and the rest at quarter opacity, and a timer moves the
 * opaque one on each interval. start and stop only switch that timer, and painting checks it, so a
 * stopped indicator leaves its area blank.
 */
#include "activityindicator.h"

#include <QPainter>
#include <QTimer>

namespace pavora {

ActivityIndicator::ActivityIndicator(int size, QColor color, int frameDelayMs, QWidget* parent)
    : QWidget(parent), m_size(size), m_color(color), m_timer(new QTimer(this))
{
    setCursor(Qt::WaitCursor);
    resize(size, size);
    m_timer->setInterval(frameDelayMs);
    connect(m_timer, &QTimer::timeout, this, [this] {
        // Wraps after the last sector: frame 7 of 8 goes back to 0.
        m_frame = (m_frame + 1) % kSectors;
        update();
    });
}

void ActivityIndicator::start()
{
    if (m_timer->isActive())
        return;
    m_timer->start();
    // Repaints at once, so the ring appears or clears without waiting for a tick.
    update();
}

void ActivityIndicator::stop()
{
    if (!m_timer->isActive())
        return;
    m_timer->stop();
    update();
}

bool ActivityIndicator::isAnimating() const
{
    return m_timer->isActive();
}

int ActivityIndicator::frameDelay() const
{
    return m_timer->interval();
}

void ActivityIndicator::paintEvent(QPaintEvent*)
{
    if (!isAnimating())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal side = qMin(width(), height());
    const qreal pen = qMax<qreal>(2, side / 8);
    const QRectF ring(pen / 2, pen / 2, side - pen, side - pen);
    // Qt arc angles are in sixteenths of a degree: 5760 / 8 = 720, or 45 degrees per sector.
    const int span = 360 * 16 / kSectors;
    for (int i = 0; i < kSectors; ++i) {
        QColor c = m_color;
        c.setAlphaF(i == m_frame ? 1.0 : 0.25);
        p.setPen(QPen(c, pen, Qt::SolidLine, Qt::FlatCap));
        // Clockwise from the top, with a small gap between sectors.
        p.drawArc(ring, 90 * 16 - i * span - span / 8, -(span - span / 4));
    }
}

} // namespace pavora
