/*
 * Recognises, from the formats of a drag, a source that will write the dropped files itself. Ark's
 * pair of formats is looked at first, then X direct save; a drag with neither gives nothing.
 */
#include "platform/x11/SourceWrittenOffer.h"

#include <QMimeData>

namespace platform {

std::optional<SourceWrittenOffer> SourceWrittenOfferOf(const QMimeData& drag)
{
    const QString arkService = QStringLiteral("application/x-kde-ark-dndextract-service");
    const QString arkPath = QStringLiteral("application/x-kde-ark-dndextract-path");
    if (drag.hasFormat(arkService) && drag.hasFormat(arkPath)) {
        SourceWrittenOffer offer;
        offer.kind = SourceWrittenOffer::Kind::ArkExtract;
        offer.arkService = QString::fromUtf8(drag.data(arkService)).trimmed();
        offer.arkPath = QString::fromUtf8(drag.data(arkPath)).trimmed();
        // With either half blank there is nothing to call, but the drag may still count as a
        // direct save.
        if (!offer.arkService.isEmpty() && !offer.arkPath.isEmpty())
            return offer;
    }
    if (drag.formats().contains(QStringLiteral("XdndDirectSave0"))) {
        SourceWrittenOffer offer;
        offer.offersBytes = drag.formats().contains(QStringLiteral("application/octet-stream"));
        return offer;
    }
    return std::nullopt;
}

}  // namespace platform
