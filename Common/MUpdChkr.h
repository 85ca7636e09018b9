#pragma once
// A non-visual component that learns, without holding up the user interface, whether the
// update page lists a newer version of the running program than its own file version.
#include <QObject>

#include <functional>
#include <memory>
#include <string>

#include "Common/ClassLibrary.h"
#include "Common/MtCommon.h"

// One check: fetches the page on its own thread, then hands itself to the main thread, where
// OnTerminate runs and the worker frees itself. It holds copies of what it needs, so nothing is
// shared while it runs, and the thread is detached: a page that never answers does not hold up
// the program's end.
class TMUpdateThread : public QObject {
    Q_OBJECT
public:
    // Created suspended; Resume starts it, after which it owns and frees itself.
    TMUpdateThread(const std::string& AURL, const std::string& ASoftwareName);
    ~TMUpdateThread() override;

    void SetOnTerminate(TNotifyEvent handler) { FOnTerminate = std::move(handler); }
    void Resume();
    // Workers created and not yet freed: each check, until its completion has run.
    static int Alive();

    // The version the page lists for the name; 0,0,0,0 until one is found.
    std::unique_ptr<TMFileVersion> FoundVersion;
    // Why no version was found (the fetch's failure, or no line for the name); empty when one was.
    // Nothing shows it to the basket's user; the command line prints it.
    std::string FailureText;
    // Whether the page was fetched at all; false when FailureText is the fetch's failure.
    bool PageFetched = false;

protected:
    // The thread body: fetch, split into lines, look the name up, parse the value.
    void Execute();

private:
    void DoTerminate();

    const std::string FURL;
    const std::string FSoftwareName;
    TNotifyEvent FOnTerminate;
};

// The value of the first line "name=value" whose name equals softwareName ignoring case;
// the page ends at its first NUL and breaks into lines at CR LF, CR and LF.
std::string FindListedValue(const std::string& page, const std::string& softwareName);

// Compare of version against the running executable's own file version.
int CompareWithOwnVersion(const TMFileVersion& version);

class TMUpdateChecker : public QObject {
    Q_OBJECT
public:
    explicit TMUpdateChecker(TComponent* AOwner);

    const std::string& URL() const { return FURL; }
    void SetURL(const std::string& Value) { FURL = Value; }
    const std::string& SoftwareName() const { return FSoftwareName; }
    void SetSoftwareName(const std::string& Value) { FSoftwareName = Value; }
    bool AutoCheck() const { return FAutoCheck; }
    void SetAutoCheck(bool Value) { FAutoCheck = Value; }
    const TNotifyEvent& OnCheckDone() const { return FOnCheckDone; }
    void SetOnCheckDone(TNotifyEvent handler) { FOnCheckDone = std::move(handler); }

    // Called by the owner once the stored properties are set: starts a check when AutoCheck.
    virtual void Loaded();
    // Starts one independent check and returns at once.
    void CheckNow();
    // Completion of a check on the main thread; Sender is the finished worker.
    void CheckDone(TObject* Sender);

private:
    std::string FURL;
    std::string FSoftwareName;
    bool FAutoCheck = false;
    TNotifyEvent FOnCheckDone;
};
