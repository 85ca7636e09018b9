#pragma once
// One basket per settings file: the first basket started on a file holds a lock named after the
// file and listens on a local socket beside it; a later start on the same file tells the running
// basket to come to notice and ends. Both live in a folder only the user can enter, and each side
// checks that the other runs as the same user.
#include <QObject>

#include <functional>
#include <memory>
#include <string>

class QSocketNotifier;

// The name the lock and the socket share for a settings file: a hash of its canonical path, so
// two names for one file (a symbolic link, "a/../b") agree.
std::string InstanceKey(const std::string& settingsFile);

// $XDG_RUNTIME_DIR when it is an absolute folder of the user's own with no access for others;
// else /tmp/dropbasket-<uid>, made so and checked. "" when neither can be had.
std::string PrivateRuntimeFolder();
// The rule for a given XDG_RUNTIME_DIR value and user id, for the tests.
std::string PrivateRuntimeFolder(const std::string& xdgRuntimeDir, unsigned uid);

class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Claim {
        First,      // this process is the basket of the file (also when no private folder could be had)
        Told,       // another basket runs on the file and was told
        Unanswered  // another basket holds the file but did not answer
    };

    explicit SingleInstance(QObject* parent = nullptr);
    ~SingleInstance() override;

    // Claims settingsFile in folder; onNotice runs in the first basket each time a later start
    // on the same file asks for notice.
    Claim ClaimOrTell(const std::string& settingsFile, const std::string& folder, std::function<void()> onNotice);

private:
    void Accept();
    int lock_ = -1;
    int listener_ = -1;
    std::string socketPath_;
    QSocketNotifier* accepting_ = nullptr;
    std::function<void()> onNotice_;
};
