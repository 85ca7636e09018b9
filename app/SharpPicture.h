#pragma once
// A picture drawn at 1×, 2× and 3× ("name.png", "name@2x.png", "name@3x.png") as a pixmap for a
// screen of the given device pixel ratio: the drawing made for that ratio, or, between two, the
// next larger one scaled down smoothly, so the picture is never enlarged and blurred.
#include <QPixmap>
#include <QString>

// resource names the 1× file; the pixmap's logical size is the 1× file's size.
QPixmap SharpPicture(const QString& resource, qreal devicePixelRatio);
