/*
 * Picks the drawing nearest above the screen's scale and fits it to the exact device size.
 */
#include "app/SharpPicture.h"

#include <algorithm>
#include <cmath>

QPixmap SharpPicture(const std::array<QImage, 3>& drawings, qreal devicePixelRatio)
{
    const QImage& base = drawings[0];
    if (devicePixelRatio <= 1)
        return QPixmap::fromImage(base);
    // Rounds up with a little slack, giving 2 for 1.25 and for 2.005, and 3 at most.
    const int drawn = std::clamp(static_cast<int>(std::ceil(devicePixelRatio - 0.01)), 1, 3);
    // A missing larger drawing falls back to the base.
    const QImage& large = drawings[static_cast<std::size_t>(drawn - 1)].isNull() ? base : drawings[static_cast<std::size_t>(drawn - 1)];
    const QSize device(qRound(base.width() * devicePixelRatio), qRound(base.height() * devicePixelRatio));
    QPixmap fitted = QPixmap::fromImage(
        large.size() == device ? large : large.scaled(device, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    fitted.setDevicePixelRatio(devicePixelRatio);
    return fitted;
}
