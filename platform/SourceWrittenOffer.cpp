/*
 * Judges the drag purely by the names of its formats, so a source that is slow to deliver data
 * cannot delay the answer.
 */
#include "platform/SourceWrittenOffer.h"

#include <QMimeData>

namespace platform {

std::optional<SourceWrittenOffer> SourceWrittenOfferOf(const QMimeData& drag)
{
    if (drag.formats().contains(QStringLiteral("XdndDirectSave0"))) {
        SourceWrittenOffer offer;
        offer.offersBytes = drag.formats().contains(QStringLiteral("application/octet-stream"));
        return offer;
    }
    return std::nullopt;
}

}  // namespace platform
