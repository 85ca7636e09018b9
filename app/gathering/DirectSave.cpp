#include "app/gathering/DirectSave.h"

#include <algorithm>
#include <thread>

#include "app/saving/CopyControl.h"
#include "app/saving/Mpluginscomm.h"
#include "app/saving/StagingFolder.h"
#include "platform/x11/ArkExtract.h"
#include "platform/winapi/CodePage.h"
#include "platform/posix/Exception.h"

namespace {

using Kind = platform::DirectSaveAnswer::Kind;
using Clock = std::chrono::steady_clock;

bool Cancelled()
{
    const CopyControl* control = CurrentCopyControl();
    return control && control->Cancelled();
}

// A file name as a copy keeps one: the last part of the source's suggestion (which may hold a
// path, or be missing) without control characters, cut at 255 bytes before its extension.
std::string SafeName(const QString& suggested)
{
    const std::string name = WithoutControls(platform::Utf8ToAnsi(suggested.section(u'/', -1).toStdString()));
    return name.empty() || name == "." || name == ".." ? std::string("file") : UniqueNames(name)(0);
}

}  // namespace

SourceWrittenDrop::SourceWrittenDrop(const platform::SourceWrittenOffer& offer, const std::string& targetFolder,
                                     DirectSaveTimes times)
    : offer_(offer), times_(times)
{
    if (offer.kind == platform::SourceWrittenOffer::Kind::ArkExtract)
        name_ = offer.arkService;
    if (MakeStaging(targetFolder) && offer.kind == platform::SourceWrittenOffer::Kind::DirectSave)
        BeginDirectSave(platform::LastXdndSource());
}

SourceWrittenDrop::SourceWrittenDrop(const platform::XdndSource& source, bool offersBytes,
                                     const std::string& targetFolder, DirectSaveTimes times)
    : times_(times)
{
    offer_.offersBytes = offersBytes;
    if (MakeStaging(targetFolder))
        BeginDirectSave(source);
}

void SourceWrittenDrop::BeginDirectSave(const platform::XdndSource& source)
{
    name_ = platform::DirectSaveSuggestedName(source.window);
    // Archive managers extract into the folder of the path, so it always has a name part.
    answer_ = platform::RequestDirectSave(source, staging_->Path() + "/" + SafeName(name_), offer_.offersBytes);
    if (!answer_)
        failure_ = "the drag's source cannot be reached";
}

SourceWrittenDrop::~SourceWrittenDrop() = default;

bool SourceWrittenDrop::MakeStaging(const std::string& targetFolder)
{
    try {
        staging_ = std::make_unique<StagingFolder>(targetFolder);
        return true;
    } catch (const std::exception& e) {
        failure_ = e.what();
        return false;
    }
}

std::string SourceWrittenDrop::StagingPath() const { return staging_ ? staging_->Path() : std::string(); }

bool SourceWrittenDrop::Save(const FileSavedEvent& onSaved, const FileNotSavedEvent& onNotSaved)
{
    const std::string what = name_.isEmpty() ? std::string("?") : platform::Utf8ToAnsi(name_.toStdString());
    if (!failure_.empty()) {
        if (onNotSaved)
            onNotSaved(what, failure_);
        return false;
    }
    std::string silence;
    if (!WaitForSource(silence))
        return false;
    if (MoveOutWhenWritten(onSaved, onNotSaved) > 0)
        return true;
    if (!Cancelled() && onNotSaved)
        onNotSaved(what, silence);
    return false;
}

// Answers false only when cancelled; silence tells what the source said, for a drop that
// ends up empty.
bool SourceWrittenDrop::WaitForSource(std::string& silence)
{
    if (offer_.kind == platform::SourceWrittenOffer::Kind::ArkExtract) {
        const std::optional<std::string> error =
            platform::ArkExtraction(offer_.arkService, offer_.arkPath, staging_->Path()).Wait(Cancelled);
        if (!error)
            return false;
        silence = error->empty() ? "the program wrote nothing" : *error;
        return true;
    }
    const std::optional<Kind> kind = answer_->Wait(times_.answer, Cancelled);
    if (Cancelled())
        return false;
    if (!kind || *kind == Kind::None) {
        silence = "the program did not answer";
    } else if (*kind == Kind::Error) {
        silence = "the program reported an error";
    } else if (*kind == Kind::Fetch) {
        silence = answer_->Refusal().empty() ? "the program handed over nothing" : answer_->Refusal();
        const QByteArray bytes = answer_->Bytes();
        if (!bytes.isEmpty())
            WriteNewFile(staging_->Path() + "/" + SafeName(name_),
                         std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    } else {
        silence = "the program wrote nothing";
    }
    return true;
}

// Waits for the first entry, then moves the entries out once nothing has changed for the quiet
// time, or for the shorter settled time once no program holds a file there open (so a big file
// that is done is not kept waiting; files alone sooner still). Then watches on until the folder
// has been empty and unchanged for the settled time, so a member written after the first is not
// lost with the staging folder. Answers the number moved; what the folder still holds when the
// wait is cancelled goes with it. The progress hears of the bytes as they appear in the folder
// and of each file moved out: how much the source will write is not known.
int SourceWrittenDrop::MoveOutWhenWritten(const FileSavedEvent& onSaved, const FileNotSavedEvent& onNotSaved)
{
    const auto pollOf = [](std::chrono::milliseconds settle) { return std::max(settle / 4, std::chrono::milliseconds(1)); };
    const Clock::time_point giveUp = Clock::now() + times_.firstEntry;
    while (staging_->Empty()) {
        if (Cancelled() || Clock::now() >= giveUp)
            return 0;
        std::this_thread::sleep_for(pollOf(times_.filesSettled));
    }
    CopyControl* progress = CurrentCopyControl();
    std::uint64_t movedBytes = 0, toldBytes = 0;
    const auto tell = [&](const EntryLook& staged) {
        if (progress && movedBytes + staged.bytes > toldBytes) {
            progress->Copied(movedBytes + staged.bytes - toldBytes);
            toldBytes = movedBytes + staged.bytes;
        }
    };
    int moved = 0;
    EntryLook look = staging_->Look();
    tell(look);
    Clock::time_point changed = Clock::now();
    for (;;) {
        if (Cancelled())
            return moved;
        const Clock::duration still = Clock::now() - changed;
        const std::chrono::milliseconds settle =
            look.fingerprint.empty() || staging_->HoldsFolder() ? times_.settled : times_.filesSettled;
        if (still >= times_.quiet || (still >= settle && !staging_->HeldOpen())) {
            // Looked at once more: a file may have come and closed since the last look.
            if (EntryLook now = staging_->Look(); now.fingerprint != look.fingerprint) {
                look = std::move(now);
                tell(look);
                changed = Clock::now();
                continue;
            }
            if (look.fingerprint.empty())
                return moved;
            // An entry that cannot be renamed would fail again each time round.
            bool failed = false;
            moved += staging_->MoveEntriesOut(
                [&](const std::string& path) {
                    const EntryLook entry = LookAt(path);
                    movedBytes += entry.bytes;
                    for (int i = 0; progress && i < entry.files; ++i)
                        progress->FileEnded();
                    if (onSaved)
                        onSaved(path);
                },
                [&](const std::string& name, const std::string& why) {
                    failed = true;
                    if (onNotSaved)
                        onNotSaved(name, why);
                });
            if (failed)
                return moved;
            // Whatever comes from now on has its own settle time.
            look = staging_->Look();
            tell(look);
            changed = Clock::now();
            continue;
        }
        std::this_thread::sleep_for(pollOf(settle));
        if (EntryLook now = staging_->Look(); now.fingerprint != look.fingerprint) {
            look = std::move(now);
            tell(look);
            changed = Clock::now();
        }
    }
}
