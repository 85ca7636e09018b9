#pragma once
// A drag from a program that writes the dropped files itself, wherever the drop target names,
// instead of handing over their bytes: an archive manager (X direct save). Taken only when the
// drag offers nothing else a drop would save.
#include <optional>

class QMimeData;

namespace platform {

struct SourceWrittenOffer {
    // The source also offers the bytes themselves, for its "F" answer.
    bool offersBytes = false;
};

// What the drag offers of this kind; never asks for XdndDirectSave0 (that would start a save).
std::optional<SourceWrittenOffer> SourceWrittenOfferOf(const QMimeData& drag);

}  // namespace platform
