#include "app/SharpPicture.h"

#include <QFileInfo>

#include <algorithm>

#include <cmath>

QPixmap SharpPicture(const QString& resource, qreal devicePixelRatio)
{
    const QPixmap base(resource);
    const int drawn = std::clamp(static_cast<int>(std::ceil(devicePixelRatio - 0.01)), 1, 3);
    if (drawn == 1 && devicePixelRatio <= 1)
        return base;
    const QFileInfo info(resource);
    QPixmap large(drawn == 1 ? resource
                             : info.path() + u'/' + info.completeBaseName() + QStringLiteral("@%1x.").arg(drawn) +
                                   info.suffix());
    if (large.isNull())
        large = base;
    const QSize device(qRound(base.width() * devicePixelRatio), qRound(base.height() * devicePixelRatio));
    QPixmap fitted = large.size() == device ? large : large.scaled(device, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    fitted.setDevicePixelRatio(devicePixelRatio);
    return fitted;
}
