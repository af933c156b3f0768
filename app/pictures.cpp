/*
 * Draws the program's icons and button pictures in code with QPainter on transparent pixmaps.
 * programPixmap paints the base picture at any size, scaling every coordinate by that size so the
 * shape keeps its proportions from 16 to 64 pixels. programIcon gathers five sizes into one QIcon,
 * and programWarningIcon paints an amber sign over each of the same five sizes. The two button
 * pictures are fixed 32 x 32 drawings in absolute coordinates.
 */
#include "pictures.h"

#include <QPainter>
#include <QPainterPath>

namespace pavora {

namespace {

const QColor kBlue(0x00, 0x78, 0xd7);

// Filled transparent so only the painted shapes show, since a new QPixmap's contents are
// uninitialised.
QPixmap canvas(int size)
{
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    return pm;
}

QPixmap programPixmap(int size)
{
    QPixmap pm = canvas(size);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    p.setPen(Qt::NoPen);
    p.setBrush(kBlue);
    p.drawRoundedRect(QRectF(0, 0, s, s), s / 6, s / 6);
    // Two arrows chasing each other: the two databases kept in step.
    QPen pen(Qt::white, s / 10, Qt::SolidLine, Qt::RoundCap);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    const QRectF ring(s * 0.22, s * 0.22, s * 0.56, s * 0.56);
    // Angles are in sixteenths of a degree: one arc runs from 30° to 160°, the other from 210° to
    // 340°, leaving two 50° gaps for the arrowheads.
    p.drawArc(ring, 30 * 16, 130 * 16);
    p.drawArc(ring, 210 * 16, 130 * 16);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    QPainterPath head;
    head.moveTo(s * 0.70, s * 0.22);
    head.lineTo(s * 0.86, s * 0.40);
    head.lineTo(s * 0.62, s * 0.42);
    head.closeSubpath();
    p.drawPath(head);
    // The second head is the first turned half round the centre: rotating by 180° and then
    // translating by (s, s) maps (x, y) to (s − x, s − y).
    p.drawPath(QTransform().translate(s, s).rotate(180).map(head));
    return pm;
}

} // namespace

QIcon programIcon()
{
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64})
        icon.addPixmap(programPixmap(size));
    return icon;
}

QIcon programWarningIcon()
{
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64}) {
        QPixmap pm = programPixmap(size);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        // An amber triangle with a dark mark over the lower right half: still the program, in trouble.
        const qreal s = size;
        QPainterPath sign;
        sign.moveTo(s * 0.72, s * 0.36);
        sign.lineTo(s, s);
        sign.lineTo(s * 0.44, s);
        sign.closeSubpath();
        // At size 16, s / 32 is only 0.5, so qMax keeps the outline at least one pixel wide.
        p.setPen(QPen(QColor(0x40, 0x30, 0x00), qMax(1.0, s / 32)));
        p.setBrush(QColor(0xff, 0xb9, 0x00));
        p.drawPath(sign);
        p.setPen(QPen(QColor(0x40, 0x30, 0x00), qMax(1.5, s / 14), Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(s * 0.72, s * 0.58), QPointF(s * 0.72, s * 0.80));
        p.drawPoint(QPointF(s * 0.72, s * 0.91));
        icon.addPixmap(pm);
    }
    return icon;
}

QPixmap connectPicture()
{
    QPixmap pm = canvas(32);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // A database cylinder.
    p.setPen(QPen(kBlue.darker(130), 1.5));
    p.setBrush(kBlue.lighter(150));
    QPainterPath body;
    body.moveTo(6, 8);
    body.lineTo(6, 24);
    // Starting at 180° and sweeping 180° draws the lower half of the 20 x 8 ellipse centred at
    // (16, 24): the cylinder's rounded bottom, from (6, 24) to (26, 24).
    body.arcTo(QRectF(6, 20, 20, 8), 180, 180);
    body.lineTo(26, 8);
    p.drawPath(body);
    p.setBrush(kBlue.lighter(175));
    // Drawn after the body, so the lighter top ellipse covers the straight edge that fill closes
    // between (26, 8) and (6, 8).
    p.drawEllipse(QRectF(6, 4, 20, 8));
    return pm;
}

QPixmap startPicture()
{
    QPixmap pm = canvas(32);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x10, 0x7c, 0x10));
    QPainterPath play;
    play.moveTo(9, 5);
    play.lineTo(27, 16);
    play.lineTo(9, 27);
    play.closeSubpath();
    p.drawPath(play);
    return pm;
}

} // namespace pavora
