#include "settings/dialogs/ScaledIcon.h"

#include <QFileInfo>

QIcon ScaledIcon(const QString& resource)
{
    QIcon icon;
    icon.addFile(resource);
    const QFileInfo info(resource);
    for (int n : {2, 3}) {
        const QString drawn = info.path() + u'/' + info.completeBaseName() + QStringLiteral("@%1x.").arg(n) + info.suffix();
        if (QFileInfo::exists(drawn))
            icon.addFile(drawn);
    }
    return icon;
}
