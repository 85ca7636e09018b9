#pragma once
// A drag from a program that writes the dropped files itself, wherever the drop target names,
// instead of handing over their bytes: an archive manager (X direct save) or KDE's Ark (a D-Bus
// call). Taken only when the drag offers nothing else a drop would save.
#include <QString>

#include <optional>

class QMimeData;

namespace platform {

struct SourceWrittenOffer {
    enum class Kind { DirectSave, ArkExtract };
    Kind kind = Kind::DirectSave;
    // Direct save: the source also offers the bytes themselves, for its "F" answer.
    bool offersBytes = false;
    // Ark: the D-Bus service and object path to call.
    QString arkService;
    QString arkPath;
};

// What the drag offers of this kind; never asks for XdndDirectSave0 (that would start a save).
std::optional<SourceWrittenOffer> SourceWrittenOfferOf(const QMimeData& drag);

}  // namespace platform
