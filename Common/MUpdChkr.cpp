/*
 * Fetches a page on a detached thread, picks out the line for one program and reports when the
 * version there is newer than the running one. CheckNow creates a worker and Resume starts its
 * thread, which runs Execute and then queues DoTerminate to the receiver's thread. There CheckDone
 * compares versions, after which the worker is freed. The queued step needs a running event loop.
 */
#include "Common/MUpdChkr.h"

#include <QCoreApplication>
#include <QPointer>

#include <strings.h>

#include <atomic>
#include <exception>
#include <thread>

#include "platform/posix/HttpGetViaHelper.h"
#include "platform/winapi/MessageBox.h"
#include "platform/winapi/Module.h"

namespace {

// Receives finished workers on the main thread. It is never deleted, so a worker that finishes
// while the program is ending still posts to a live object.
QObject* CompletionReceiver()
{
    // Queued calls run in the receiver's thread, so it is moved to the application's thread in
    // case the first caller is on another.
    static QObject* receiver = [] {
        auto* r = new QObject;
        if (QCoreApplication* app = QCoreApplication::instance())
            r->moveToThread(app->thread());
        return r;
    }();
    return receiver;
}

std::atomic<int> aliveWorkers{0};

}  // namespace

std::string FindListedValue(const std::string& page, const std::string& softwareName)
{
    const std::string text = page.substr(0, page.find('\0'));
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos)
            end = text.size();
        const std::string_view line(text.data() + start, end - start);
        const std::size_t eq = line.find('=');
        // Equal lengths are required first, so App does not match App2=1, and strncasecmp stays
        // inside a line that has no terminator.
        if (eq != std::string_view::npos && eq == softwareName.size() &&
            strncasecmp(line.data(), softwareName.data(), eq) == 0)
            return std::string(line.substr(eq + 1));
        // At the end of the text compare sees an empty remainder, and start passes the size, which
        // ends the loop.
        start = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    }
    return {};
}

TMUpdateThread::TMUpdateThread(const std::string& AURL, const std::string& ASoftwareName)
    : FoundVersion(std::make_unique<TMFileVersion>()), FURL(AURL), FSoftwareName(ASoftwareName)
{
    ++aliveWorkers;
}

TMUpdateThread::~TMUpdateThread()
{
    --aliveWorkers;
}

int TMUpdateThread::Alive()
{
    return aliveWorkers;
}

void TMUpdateThread::Resume()
{
    QObject* receiver = CompletionReceiver();
    std::thread([this, receiver] {
        try {
            Execute();
        } catch (...) {
            // An escaping failure still completes, with FoundVersion as far as it got.
        }
        // Once this is queued the worker may be freed at any moment, so the thread must not touch
        // it afterwards.
        QMetaObject::invokeMethod(receiver, [this] { DoTerminate(); }, Qt::QueuedConnection);
    }).detach();
}

void TMUpdateThread::Execute()
{
    std::string page;
    try {
        page = platform::HttpGetViaHelper(FURL);
    } catch (const std::exception& e) {
        FailureText = e.what();
        return;
    }
    // Set before the lookup, to tell a missing line from a failed fetch.
    PageFetched = true;
    const std::string value = FindListedValue(page, FSoftwareName);
    // A line with nothing after its equals sign counts as not listed.
    if (value.empty())
        FailureText = "the page lists no version for " + FSoftwareName;
    else
        FoundVersion->SetVerStr(value);
}

void TMUpdateThread::DoTerminate()
{
    // Taking ownership first frees the worker even if the handler throws; handlers must not keep
    // the pointer.
    std::unique_ptr<TMUpdateThread> self(this);
    try {
        if (FOnTerminate)
            FOnTerminate(this);
    } catch (const std::exception& e) {
        platform::ShowException(e);
    }
}

TMUpdateChecker::TMUpdateChecker(TComponent* AOwner) : QObject(AOwner) {}

void TMUpdateChecker::Loaded()
{
    if (FAutoCheck)
        CheckNow();
}

void TMUpdateChecker::CheckNow()
{
    auto* worker = new TMUpdateThread(FURL, FSoftwareName);
    // A checker destroyed before the worker ends is not called.
    worker->SetOnTerminate([checker = QPointer<TMUpdateChecker>(this)](TObject* Sender) {
        if (checker)
            checker->CheckDone(Sender);
    });
    // Started last, since the handler must be in place before the thread can finish.
    worker->Resume();
}

int CompareWithOwnVersion(const TMFileVersion& version)
{
    char exeName[4096];
    GetModuleFileNameA(nullptr, exeName, sizeof exeName);
    auto exeVersion = std::make_unique<TMFileVersion>();
    exeVersion->GetVersionFromFile(exeName);
    return version.Compare(*exeVersion);
}

void TMUpdateChecker::CheckDone(TObject* Sender)
{
    auto* worker = qobject_cast<TMUpdateThread*>(Sender);
    // Only a newer listed version raises the event; any other result ends silently.
    if (worker && CompareWithOwnVersion(*worker->FoundVersion) > 0 && FOnCheckDone)
        FOnCheckDone(this);
}
