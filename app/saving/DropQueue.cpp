/*
 * Saves queued drops one at a time on a worker thread that the first Add starts. Jobs move from
 * waiting_ to running_, or to discarded_ when cancelled, and the worker lets go of them outside
 * the mutex. While a job is saved, a Control installed on the worker passes the copied bytes and
 * files into the job's counts, from which Progress adds up the batch. Cancelling sets a flag on
 * the job that the copying code asks for, so a save ends at its next check. After the save come
 * the saved event, the release of the job and the done event, in that order.
 */
#include "app/saving/DropQueue.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>

#include "app/saving/CopyControl.h"
#include "app/saving/DropSaver.h"
#include "app/saving/RemovalBound.h"
#include "platform/posix/HiddenTemporary.h"
#include "platform/winapi/BlockDataObject.h"
#include "platform/winapi/ShellDrop.h"

namespace {

struct Size {
    int files = 0;
    std::uint64_t bytes = 0;
};

// What the files step will copy: regular files, and those inside dropped folders. A huge tree
// is walked only as long as stopped() says no, so a cancel ends the walk too.
void AddSize(const std::string& path, Size& size, const std::function<bool()>& stopped)
{
    struct stat st;
    if (::stat(path.c_str(), &st) != 0)
        return;
    if (S_ISREG(st.st_mode)) {
        ++size.files;
        size.bytes += static_cast<std::uint64_t>(st.st_size);
        return;
    }
    if (!S_ISDIR(st.st_mode))
        return;
    std::error_code error;
    // An unreadable folder ends the walk through error instead of throwing; what was counted until
    // then stays in size.
    for (std::filesystem::recursive_directory_iterator it(path, error), end; !error && it != end && !stopped();
         it.increment(error)) {
        std::error_code ignored;
        if (it->is_regular_file(ignored)) {
            ++size.files;
            size.bytes += it->file_size(ignored);
        }
    }
}

// What a save killed before it was done left in the folder goes with the next save into it,
// whether or not that one makes a hidden temporary of its own.
void SweepTargetFolder(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    platform::SweepHiddenTemporaries(fd);
    ::close(fd);
}

}  // namespace

// Shared, because a job being sized must outlast its place in waiting_, which Cancel may empty
// from another thread.
struct DropQueue::Job {
    DropSnapshot drop;
    FileSavedEvent onFileSaved;
    std::atomic<bool> cancelled{false};
    bool sized = false;  // written by the worker only
    // Guarded by the queue's mutex.
    Size size;
    Size done;
};

class DropQueue::Control final : public CopyControl {
public:
    Control(DropQueue& queue, Job& job) : queue_(queue), job_(job) {}

    bool Cancelled() const override { return job_.cancelled; }

    void Copied(std::uint64_t bytes) override
    {
        // The event is copied under the lock and called without it, so it may block or call
        // Progress and Cancel, which take the same mutex.
        ChunkEvent onChunk;
        {
            std::lock_guard lock(queue_.mutex_);
            job_.done.bytes += bytes;
            onChunk = queue_.onChunk_;
        }
        queue_.SizeWaitingJobs(job_);
        if (onChunk)
            onChunk(*this);
    }

    void FileEnded() override
    {
        std::lock_guard lock(queue_.mutex_);
        ++job_.done.files;
    }

private:
    DropQueue& queue_;
    Job& job_;
};

DropQueue::DropQueue(DoneEvent onDone, bool countTotals)
    : onDone_(std::move(onDone)), countTotals_(countTotals), reader_(std::make_unique<TMOleDragDrop>(nullptr))
{
}

DropQueue::~DropQueue()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        DiscardLocked();
        if (running_)
            running_->cancelled = true;
    }
    changed_.notify_all();
    // No worker exists when nothing was ever added. Otherwise it empties discarded_ before it
    // returns, so the join also waits for those drops to be let go of.
    if (worker_.joinable())
        worker_.join();
}

void DropQueue::Add(DropSnapshot drop, FileSavedEvent onFileSaved)
{
    auto job = std::make_shared<Job>();
    job->drop = std::move(drop);
    job->onFileSaved = std::move(onFileSaved);
    {
        std::lock_guard lock(mutex_);
        // A drop added while the last outcome is still being handed over joins the running batch,
        // and the counts go on instead of starting again at zero.
        if (!BusyLocked()) {
            batchStart_ = std::chrono::steady_clock::now();
            finishedFiles_ = 0;
            finishedBytes_ = 0;
        }
        waiting_.push_back(std::move(job));
    }
    // Started by the first drop, so an idle basket holds no thread for it.
    if (!worker_.joinable())
        worker_ = std::thread([this] { Work(); });
    changed_.notify_all();
}

void DropQueue::Cancel()
{
    {
        std::lock_guard lock(mutex_);
        DiscardLocked();
        if (running_)
            running_->cancelled = true;
    }
    changed_.notify_all();
}

void DropQueue::DiscardLocked()
{
    for (auto& job : waiting_) {
        job->cancelled = true;  // one being sized meanwhile stops
        discarded_.push_back(std::move(job));
    }
    waiting_.clear();
}

// Must not be called from the worker's own events: the queue counts as busy during them, so the
// wait would never end.
void DropQueue::CancelAndWait()
{
    Cancel();
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !BusyLocked(); });
}

void DropQueue::CancelForExit(std::chrono::milliseconds removalTime)
{
    const auto until = std::chrono::steady_clock::now() + removalTime;
    // The deadline is set before the cancel, so the worker finds it when it starts removing. It is
    // at least 1 because 0 stands for no deadline.
    removeUntil_ = std::max<std::chrono::steady_clock::rep>(until.time_since_epoch().count(), 1);
    CancelAndWait();
}

bool DropQueue::Busy() const
{
    std::lock_guard lock(mutex_);
    return BusyLocked();
}

bool DropQueue::BusyLocked() const
{
    // The flags cover the moments when a job is in none of the containers but the worker still
    // deals with it.
    return running_ || delivering_ || discarding_ || !waiting_.empty() || !discarded_.empty();
}

SaveProgress DropQueue::Progress() const
{
    std::lock_guard lock(mutex_);
    SaveProgress p;
    if (!BusyLocked())
        return p;
    // With 3 files finished, a running drop at 2 of 5 and a waiting drop of 4, this gives 5 done
    // of 12.
    p.filesDone = p.filesTotal = finishedFiles_;
    p.bytesDone = p.bytesTotal = finishedBytes_;
    if (running_) {
        p.totalOpen = running_->drop.writtenBySource != nullptr;
        p.filesDone += running_->done.files;
        p.bytesDone += running_->done.bytes;
        // The larger number wins, so the total never falls below what is done when a drop was not
        // sized or its files grew in number since.
        p.filesTotal += std::max(running_->size.files, running_->done.files);
        p.bytesTotal += std::max(running_->size.bytes, running_->done.bytes);
    }
    for (const auto& job : waiting_) {
        p.filesTotal += job->size.files;
        p.bytesTotal += job->size.bytes;
    }
    p.running = std::chrono::steady_clock::now() - batchStart_;
    return p;
}

void DropQueue::SetChunkEvent(ChunkEvent onChunk)
{
    std::lock_guard lock(mutex_);
    onChunk_ = std::move(onChunk);
}

void DropQueue::SetSavedEvent(SavedEvent onSaved)
{
    std::lock_guard lock(mutex_);
    onSaved_ = std::move(onSaved);
}

void DropQueue::Work()
{
    // Answers true once the deadline of CancelForExit has passed, and false as long as none is
    // set.
    const RemovalBound bound([this] {
        const auto until = removeUntil_.load();
        return until != 0 && std::chrono::steady_clock::now().time_since_epoch().count() >= until;
    });
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return stopping_ || !waiting_.empty() || !discarded_.empty(); });
        // Cancelled drops go before waiting ones, and before the exit below, so a stopping worker
        // leaves none behind. They are destroyed unlocked because that may take long, with
        // discarding_ keeping the queue busy.
        if (!discarded_.empty()) {
            std::vector<std::shared_ptr<Job>> discarded = std::move(discarded_);
            discarded_.clear();
            discarding_ = true;
            lock.unlock();
            discarded.clear();
            lock.lock();
            discarding_ = false;
            changed_.notify_all();
            continue;
        }
        // Reached with nothing waiting only when stopping_ ended the wait.
        if (waiting_.empty())
            return;
        running_ = waiting_.front();
        waiting_.pop_front();
        lock.unlock();

        DropOutcome outcome = Save(*running_);
        // A drop that failed or was cancelled half-way also gets here if it had finished files.
        if (!outcome.written.empty()) {
            SavedEvent onSaved;
            {
                std::lock_guard held(mutex_);
                onSaved = onSaved_;
            }
            if (onSaved)
                onSaved(running_->drop, outcome, *reader_);
        }

        // The queue stays busy until the outcome is handed over, so whoever sees it idle has
        // every outcome in hand.
        lock.lock();
        // The job's counts move to the batch under the same lock that clears running_, so Progress
        // sees them neither twice nor missing.
        finishedFiles_ += running_->done.files;
        finishedBytes_ += running_->done.bytes;
        std::shared_ptr<Job> finished = std::move(running_);
        running_.reset();
        delivering_ = true;
        lock.unlock();
        finished.reset();
        if (onDone_)
            onDone_(std::move(outcome));
        lock.lock();
        delivering_ = false;
        changed_.notify_all();
    }
}

DropOutcome DropQueue::Save(Job& job)
{
    // The job may have been sized already while it waited, during the copy of an earlier drop.
    if (!job.sized && countTotals_)
        SizeJob(job, [&job] { return job.cancelled.load(); });

    SweepTargetFolder(job.drop.target.Path);
    DropOutcome outcome;
    platform::BoxCollector boxes;
    Control control(*this, job);
    ScopedCopyControl watched(control);
    try {
        // The path is noted before the callback runs, so it stays in the outcome even if the
        // callback throws.
        const FileSavedEvent onSaved = [&](const std::string& path) {
            outcome.written.push_back(path);
            if (job.onFileSaved)
                job.onFileSaved(path);
        };
        const FileNotSavedEvent onNotSaved = [&](const std::string& path, const std::string& reason) {
            outcome.notSaved.emplace_back(path, reason);
        };
        if (!job.drop.notGathered.empty())
            onNotSaved("?", job.drop.notGathered);
        if (job.drop.portalFiles && !TakePortalFiles(job, onNotSaved))
            throw SaveCancelled();
        // When a step throws, this assignment does not happen: saved stays false although written
        // may list files.
        if (job.drop.writtenBySource)
            outcome.saved = job.drop.writtenBySource->Save(onSaved, onNotSaved);
        else
            outcome.saved = SaveDrop(job.drop.data.get(), job.drop.types, *reader_, job.drop.target, onSaved, onNotSaved);
    } catch (const SaveCancelled&) {
        // Cancelled on purpose: no failure to tell.
    } catch (const std::exception& e) {
        // An empty message is replaced, since an empty failure means that nothing went wrong.
        outcome.failure = *e.what() ? e.what() : "the drop failed";
    } catch (...) {
        outcome.failure = "the drop failed";
    }
    outcome.boxes = boxes.Take();
    // Taken from the flag, not from the exception, so it is also true when the cancel came too
    // late to stop anything.
    outcome.cancelled = job.cancelled;
    outcome.target = job.drop.target;
    return outcome;
}

// The portal is waited for here, not where the drop came in: the files it names take the place
// of the empty list the drop stood for. Answers false when cancelled meanwhile.
bool DropQueue::TakePortalFiles(Job& job, const FileNotSavedEvent& onNotSaved)
{
    const std::optional<std::vector<std::string>> files =
        job.drop.portalFiles->Wait([&job] { return job.cancelled.load(); });
    if (!files)
        return false;
    auto* data = dynamic_cast<platform::BlockDataObject*>(job.drop.data.get());
    // Told as a file not saved rather than thrown, so the drop's other steps still run.
    if (files->empty() || !data)
        onNotSaved("?", "the desktop portal handed over none of the dragged files");
    else
        data->Add(CF_HDROP, platform::DropFilesBytes(*files));
    // Sized again, because an earlier sizing saw the empty list.
    if (countTotals_)
        SizeJob(job, [&job] { return job.cancelled.load(); });
    return true;
}

void DropQueue::SizeJob(Job& job, const std::function<bool()>& stopped)
{
    // Counted into a local without the lock, as a walk may take long, then published at once. A
    // walk that was stopped still marks the job as sized.
    Size size;
    if (job.drop.types.Contains(dtFiles)) {
        TStrings files;
        reader_->GetDropData(job.drop.data.get(), dtFiles, &files);
        for (const std::string& file : files)
            if (!stopped())
                AddSize(file, size, stopped);
    }
    std::lock_guard lock(mutex_);
    job.size = size;
    job.sized = true;
}

// One waiting drop at a time, between chunks: the queued drops count in the totals soon after
// they arrive, without a second thread and without delaying the copy.
void DropQueue::SizeWaitingJobs(const Job& running)
{
    if (!countTotals_)
        return;
    std::shared_ptr<Job> next;
    {
        std::lock_guard lock(mutex_);
        for (const auto& job : waiting_)
            if (!job->sized) {
                next = job;
                break;
            }
    }
    // Either cancel ends the walk: the running drop's, because its copy waits for this, or the
    // waiting drop's own.
    if (next)
        SizeJob(*next, [&running, &next] { return running.cancelled || next->cancelled; });
}
