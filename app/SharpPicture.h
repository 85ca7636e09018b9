#pragma once
// A picture drawn at 1×, 2× and 3× as a pixmap for a screen of the given device pixel ratio: the
// drawing made for that ratio, or, between two, the next larger one scaled down smoothly, so the
// picture is never enlarged and blurred.
#include <QImage>
#include <QPixmap>

#include <array>

// drawings[n - 1] is the drawing at n×; the pixmap's logical size is the 1× drawing's size.
QPixmap SharpPicture(const std::array<QImage, 3>& drawings, qreal devicePixelRatio);
