/*
 * Draws a checkable button as a framed track, a thumb and an On/Off caption; QAbstractButton
 * supplies the clicks and toggling, and these overrides only set the size, the clickable area and
 * the drawing.
 */
#include "toggleswitch.h"

#include <QPainter>

namespace pavora {

ToggleSwitch::ToggleSwitch(QWidget* parent) : QAbstractButton(parent)
{
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
}

QSize ToggleSwitch::sizeHint() const
{
    return {75, 20};
}

// The whole widget takes clicks, the caption as well as the track.
bool ToggleSwitch::hitButton(const QPoint& pos) const
{
    return rect().contains(pos);
}

void ToggleSwitch::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int h = height();
    const QRectF track(0.5, 0.5, kTrackWidth - 1, h - 1);
    const QColor frame = isEnabled() ? palette().color(QPalette::WindowText) : palette().color(QPalette::Mid);
    p.setPen(QPen(frame, 1));
    p.setBrush(isChecked() ? palette().color(QPalette::Highlight).lighter(160)
                           : palette().color(QPalette::Base));
    p.drawRect(track);

    // The thumb is kThumbWidth wide in full, inside the track's frame with a pixel of air each side.
    const int thumbLeft = isChecked() ? kTrackWidth - 2 - kThumbWidth : 2;
    p.setPen(Qt::NoPen);
    p.setBrush(isEnabled() ? QColor(Qt::red) : QColor(Qt::gray));
    p.drawRect(QRectF(thumbLeft, 2, kThumbWidth, h - 4));

    p.setPen(frame);
    p.setFont(font());
    const QRect caption(kTrackWidth + 4, 0, width() - kTrackWidth - 4, h);
    p.drawText(caption, Qt::AlignLeft | Qt::AlignVCenter,
               isChecked() ? QStringLiteral("On") : QStringLiteral("Off"));
    if (hasFocus()) {
        p.setPen(QPen(frame, 1, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(1.5, 1.5, kTrackWidth - 3, h - 3));
    }
}

} // namespace pavora
