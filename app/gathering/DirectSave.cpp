#include "app/gathering/DirectSave.h"

#include <cerrno>
#include <cstring>

#include "app/saving/CopyControl.h"
#include "app/saving/Mpluginscomm.h"
#include "app/saving/ProcessActivity.h"
#include "app/saving/StagedPublish.h"
#include "app/saving/StagingFolder.h"
#include "app/saving/StagingWatch.h"
#include "platform/posix/Exception.h"
#include "platform/winapi/CodePage.h"
#include "platform/x11/ArkExtract.h"
#include "platform/x11/DragSourceProgram.h"
#include "platform/x11/WindowProcess.h"

namespace {

using Kind = platform::DirectSaveAnswer::Kind;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// How often the folder's events and the answer are looked at, and at most how often the
// processes are asked whether one is still at work in the folder.
constexpr milliseconds kLook{20};
constexpr milliseconds kAskProcesses{100};
// Over how long a source's processor time is measured.
constexpr milliseconds kSourceBusy{250};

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
                                     DirectSaveTimes times, SourceWriteLimits limits)
    : offer_(offer), times_(times)
{
    if (offer.kind == platform::SourceWrittenOffer::Kind::ArkExtract) {
        name_ = offer.arkService;
        program_ = platform::DragSourceProgram(platform::LastXdndSource().window);
        if (program_.empty())
            program_ = "Ark";
    }
    if (MakeStaging(targetFolder, limits) && offer.kind == platform::SourceWrittenOffer::Kind::DirectSave)
        BeginDirectSave(platform::LastXdndSource());
}

SourceWrittenDrop::SourceWrittenDrop(const platform::XdndSource& source, bool offersBytes,
                                     const std::string& targetFolder, DirectSaveTimes times, SourceWriteLimits limits)
    : times_(times)
{
    offer_.offersBytes = offersBytes;
    if (MakeStaging(targetFolder, limits))
        BeginDirectSave(source);
}

void SourceWrittenDrop::BeginDirectSave(const platform::XdndSource& source)
{
    name_ = platform::DirectSaveSuggestedName(source.window);
    program_ = platform::DragSourceProgram(source.window);
    if (program_.empty())
        program_ = "the program";
    if (const std::optional<int> pid = platform::WindowProcess(source.window))
        source_ = std::make_unique<ProcessActivity>(*pid);
    silence_ = "the program did not answer";
    // Archive managers extract into the folder of the path, so it always has a name part.
    answer_ = platform::RequestDirectSave(source, staging_->Path() + "/" + SafeName(name_), offer_.offersBytes);
    if (!answer_)
        failure_ = "the drag's source cannot be reached";
}

SourceWrittenDrop::~SourceWrittenDrop()
{
    watch_.reset();
    staging_.reset();
}

bool SourceWrittenDrop::MakeStaging(const std::string& targetFolder, SourceWriteLimits limits)
{
    try {
        staging_ = std::make_unique<StagingFolder>(targetFolder);
        // Watched before anyone is told of it, so nothing written there goes unseen.
        watch_ = std::make_unique<StagingWatch>(staging_->Descriptor());
        bounds_ = std::make_unique<SourceWriteBounds>(staging_->Descriptor(), limits);
        requested_ = Clock::now();
        return true;
    } catch (const std::exception& e) {
        failure_ = e.what();
        return false;
    }
}

std::string SourceWrittenDrop::StagingPath() const { return staging_ ? staging_->Path() : std::string(); }

void SourceWrittenDrop::SourceDone(const std::string& error)
{
    std::lock_guard lock(doneMutex_);
    if (done_)
        return;
    done_ = error;
    doneAt_ = Clock::now();
}

bool SourceWrittenDrop::Save(const FileSavedEvent& onSaved, const FileNotSavedEvent& onNotSaved)
{
    const std::string what = name_.isEmpty() ? std::string("?") : platform::Utf8ToAnsi(name_.toStdString());
    if (!failure_.empty()) {
        if (onNotSaved)
            onNotSaved(what, failure_);
        return false;
    }
    if (offer_.kind == platform::SourceWrittenOffer::Kind::ArkExtract) {
        // Ark answers once its extraction has started; the files may follow later. Past a
        // bound its call is let go of, unanswered.
        const std::optional<std::string> error =
            platform::ArkExtraction(offer_.arkService, offer_.arkPath, staging_->Path()).Wait([this] {
                watch_->Wait(milliseconds(0));
                TellProgress();
                return Cancelled() || OutOfBounds();
            });
        if (!error) {
            if (outOfBounds_ && onNotSaved)
                onNotSaved(what, *outOfBounds_);
            return false;
        }
        silence_ = error->empty() ? "the program wrote nothing" : *error;
        SourceDone(*error);
    }
    int moved = 0;
    for (;;) {
        if (!WaitUntilWritten())
            break;
        std::optional<std::string> error;
        {
            std::lock_guard lock(doneMutex_);
            if (done_ && !done_->empty())
                error = *done_;
        }
        if (error) {
            // Nothing of it is known to be whole.
            const std::vector<std::string> left = staging_->Entries();
            for (const std::string& name : left)
                if (onNotSaved)
                    onNotSaved(name, *error);
            if (left.empty() && moved == 0 && onNotSaved)
                onNotSaved(what, *error);
            return moved > 0;
        }
        const int now = MoveOut(onSaved, onNotSaved);
        moved += now;
        if (now == 0 || moveFailed_ || !LingerForLateMembers())
            break;
    }
    if (moveFailed_)
        staging_->Keep();
    if (outOfBounds_ && onNotSaved)
        onNotSaved(what, *outOfBounds_);
    if (moved > 0)
        return true;
    if (!outOfBounds_ && !Cancelled() && !moveFailed_ && onNotSaved)
        onNotSaved(what, silence_);
    return false;
}

void SourceWrittenDrop::TakeAnswer()
{
    if (!answer_ || answered_)
        return;
    const std::optional<Kind> kind = answer_->Wait(milliseconds(0), {});
    if (!kind)
        return;
    answered_ = true;
    switch (*kind) {
    case Kind::Saved:
        silence_ = "the program wrote nothing";
        SourceDone();
        break;
    case Kind::Fetch: {
        silence_ = answer_->Refusal().empty() ? "the program handed over nothing" : answer_->Refusal();
        expectEntries_ = false;
        const QByteArray bytes = answer_->Bytes();
        if (!bytes.isEmpty() &&
            !staging_->WriteFile(SafeName(name_), std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()))))
            silence_ = std::strerror(errno);
        SourceDone();
        break;
    }
    case Kind::Error:
        silence_ = "the program reported an error";
        expectEntries_ = false;
        SourceDone(silence_);
        break;
    case Kind::None:
        silence_ = "the program refused to save";
        expectEntries_ = false;
        SourceDone();
        break;
    }
}

// Until the source is done with the staging folder: it has answered, or it never answers but has
// written and then been quiet; and no program is still at work in the folder. Answers false
// when cancelled or out of bounds.
bool SourceWrittenDrop::WaitUntilWritten()
{
    Clock::time_point asked{};
    for (;;) {
        if (Cancelled())
            return false;
        watch_->Wait(kLook);
        TellProgress();
        TakeAnswer();
        if (OutOfBounds())
            return false;
        std::optional<Clock::time_point> doneAt;
        bool failed = false;
        {
            std::lock_guard lock(doneMutex_);
            if (done_)
                doneAt = doneAt_;
            failed = done_ && !done_->empty();
        }
        const Clock::time_point now = Clock::now();
        const bool written = watch_->EverWritten();
        bool ready;
        if (doneAt)
            ready = written ? now - watch_->LastChange() >= times_.settled
                            : failed || !expectEntries_ || now - *doneAt >= times_.firstEntry;
        else
            ready = (written ? now - watch_->LastChange() >= times_.quiet : now - requested_ >= times_.answer) &&
                    !(source_ && source_->Busy(kSourceBusy));
        if (!ready || now - asked < kAskProcesses)
            continue;
        asked = now;
        // What was written before the last file was closed counts from then on.
        if (!watch_->Held() && !watch_->Wait(milliseconds(0)))
            return true;
        TellProgress();
    }
}

// Answers true when an entry came within the linger time.
bool SourceWrittenDrop::LingerForLateMembers()
{
    const Clock::time_point until = Clock::now() + times_.linger;
    while (!Cancelled()) {
        const Clock::time_point now = Clock::now();
        if (now >= until)
            return false;
        watch_->Wait(std::min(kLook, std::chrono::duration_cast<milliseconds>(until - now) + milliseconds(1)));
        TellProgress();
        if (OutOfBounds())
            return false;
        if (!watch_->Empty())
            return true;
    }
    return false;
}

bool SourceWrittenDrop::OutOfBounds()
{
    if (!outOfBounds_)
        outOfBounds_ = bounds_->Passed(program_, movedBytes_, watch_->Bytes(), watch_->LastChange(), Clock::now());
    return outOfBounds_.has_value();
}

// The progress hears of the bytes as they appear in the folder and of each file moved out: how
// much the source will write is not known.
void SourceWrittenDrop::TellProgress()
{
    CopyControl* progress = CurrentCopyControl();
    const std::uint64_t seen = movedBytes_ + watch_->Bytes();
    if (progress && seen > toldBytes_) {
        progress->Copied(seen - toldBytes_);
        toldBytes_ = seen;
    }
}

int SourceWrittenDrop::MoveOut(const FileSavedEvent& onSaved, const FileNotSavedEvent& onNotSaved)
{
    const Published published = PublishStaged(*staging_, *watch_, CurrentCopyControl(), onSaved, onNotSaved);
    movedBytes_ += published.bytes;
    moveFailed_ = moveFailed_ || published.failed;
    TellProgress();
    return published.entries;
}
