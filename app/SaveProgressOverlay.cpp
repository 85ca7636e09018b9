/*
 * Paints the bar in one of two modes, told apart by whether steps_ is set: a filled part for a
 * known fraction, or a moving block for an open total. The setters store the state and ask for a
 * repaint only when the picture would differ.
 */
#include "app/SaveProgressOverlay.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kBarHeight = 8;
constexpr int kMargin = 3;
constexpr std::uint64_t kPlaces = 8;  // where the block of an open total can stand

}  // namespace

SaveProgressOverlay::SaveProgressOverlay(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
}

void SaveProgressOverlay::SetFraction(double fraction)
{
    fraction = std::clamp(fraction, 0.0, 1.0);
    // Leaving the block mode repaints at once, since the pixel comparison below knows only
    // fractions.
    if (steps_) {
        steps_.reset();
        update();
    }
    // Repaint only when a pixel of the bar changes.
    const int inner = width() - 2 * kMargin - 2;
    // At a width of 48, inner is 40: going from 0.50 to 0.51 stays at 20 pixels, while 0.52 gives
    // 21.
    if (std::lround(fraction * inner) != std::lround(fraction_ * inner))
        update();
    fraction_ = fraction;
}

void SaveProgressOverlay::SetSteps(std::uint64_t steps)
{
    if (!steps_ || *steps_ % kPlaces != steps % kPlaces)
        update();
    steps_ = steps;
}

void SaveProgressOverlay::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Dark trough with a light rim: legible over both pictures and any desktop behind.
    const QRect trough(kMargin, height() - kMargin - kBarHeight, width() - 2 * kMargin, kBarHeight);
    painter.fillRect(trough, QColor(255, 255, 255));
    const QRect inside = trough.adjusted(1, 1, -1, -1);
    painter.fillRect(inside, QColor(40, 40, 40));
    QRect filled = inside;
    if (steps_) {
        const int block = inside.width() / 4;
        const auto place = static_cast<int>(*steps_ % kPlaces);
        // With 40 pixels inside, the block is 10 wide and starts at 0, 4, 8 and so on up to 30,
        // where it touches the right end; the next step wraps to 0.
        filled = QRect(inside.left() + place * (inside.width() - block) / int(kPlaces - 1), inside.top(), block,
                       inside.height());
    } else {
        filled.setWidth(static_cast<int>(std::lround(fraction_ * inside.width())));
    }
    if (filled.width() > 0)
        painter.fillRect(filled, QColor(40, 170, 60));
}
