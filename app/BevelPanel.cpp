/*
 * Draws a raised and a lowered bevel with one helper by swapping the light and dark colours.
 */
#include "app/BevelPanel.h"

#include <QPainter>

namespace {

void Bevel(QPainter& p, const QRect& r, const QColor& topLeft, const QColor& bottomRight)
{
    p.setPen(topLeft);
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    // Drawn second, so the corners shared by both pairs of lines, top right and bottom left, take
    // this colour.
    p.setPen(bottomRight);
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());
}

}  // namespace

BevelPanel::BevelPanel(QWidget* parent) : QWidget(parent)
{
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Button);
}

void BevelPanel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QPalette& pal = palette();
    QRect outer = rect();
    Bevel(p, outer, pal.color(QPalette::Light), pal.color(QPalette::Dark));
    Bevel(p, outer.adjusted(2, 2, -2, -2), pal.color(QPalette::Dark), pal.color(QPalette::Light));
}
