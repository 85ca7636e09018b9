/*
 * Decides whether this process is the basket for a settings file or hands over to one already
 * running. ClaimOrTell builds the lock and socket paths from the folder and InstanceKey, then
 * tries the lock: the winner listens and lets Qt's event loop call Accept, while a loser connects,
 * sends a notice line and waits for the reply line. The lock alone settles who is first; the
 * socket only carries the message. Both descriptors stay open for the object's lifetime, so it
 * must live as long as the basket.
 */
#include "app/SingleInstance.h"

#include <QCryptographicHash>
#include <QSocketNotifier>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

constexpr char kNotice[] = "notice\n";
constexpr char kNoticed[] = "noticed\n";
// How long a later start waits for the first basket, which may itself still be starting.
constexpr auto kAnswerTime = std::chrono::seconds(5);

bool PrivateFolder(const std::string& path, unsigned uid)
{
    struct stat st {};
    // lstat does not follow a symbolic link, so a link to a folder fails S_ISDIR. The mask covers
    // every group and other bit: mode 0700 passes, 0750 leaves 050 and fails.
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == uid && (st.st_mode & 077) == 0;
}

// Whether the peer of a connected local socket runs as this user.
bool PeerIsUser(int fd)
{
    struct ucred cred {};
    socklen_t length = sizeof cred;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &length) == 0 && cred.uid == ::getuid();
}

bool AddressOf(const std::string& path, sockaddr_un& address)
{
    address = {};
    address.sun_family = AF_UNIX;
    // The terminating NUL must fit too: with Linux's 108-byte sun_path, 107 characters pass and
    // 108 are refused.
    if (path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// Reads until a line has come or the time is up; what came, or "" on a failure.
std::string LineWithin(int fd, std::chrono::steady_clock::time_point deadline)
{
    std::string line;
    char buffer[64];
    while (line.find('\n') == std::string::npos && line.size() < sizeof buffer) {
        // Worked out anew on each pass, so a line arriving in pieces shares one deadline. The cast
        // truncates, so less than a millisecond left counts as none.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd wait{fd, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&wait, 1, static_cast<int>(left.count())) <= 0)
            return {};
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got <= 0)
            return {};
        line.append(buffer, static_cast<std::size_t>(got));
    }
    return line;
}

}  // namespace

std::string InstanceKey(const std::string& settingsFile)
{
    std::error_code error;
    // weakly_canonical also accepts a path whose last parts do not exist yet, so a settings file
    // not yet written still gets a key.
    std::filesystem::path canonical = std::filesystem::weakly_canonical(std::filesystem::absolute(settingsFile), error);
    if (error)
        canonical = std::filesystem::absolute(settingsFile).lexically_normal();
    const QByteArray hash =
        QCryptographicHash::hash(QByteArray::fromStdString(canonical.string()), QCryptographicHash::Sha256).toHex();
    // 32 hex digits are half of the SHA-256 hash; a fixed, short length helps the socket path fit
    // its limit.
    return hash.left(32).toStdString();
}

std::string PrivateRuntimeFolder(const std::string& xdgRuntimeDir, unsigned uid)
{
    if (!xdgRuntimeDir.empty() && xdgRuntimeDir.front() == '/' && PrivateFolder(xdgRuntimeDir, uid))
        return xdgRuntimeDir;
    const std::string own = "/tmp/dropbasket-" + std::to_string(uid);
    // An existing folder is no failure here; the check below decides whether it may be used.
    if (::mkdir(own.c_str(), 0700) != 0 && errno != EEXIST)
        return {};
    // One made by someone else, or opened to others, is not used.
    return PrivateFolder(own, uid) ? own : std::string();
}

std::string PrivateRuntimeFolder()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    return PrivateRuntimeFolder(runtime ? runtime : "", ::getuid());
}

SingleInstance::SingleInstance(QObject* parent) : QObject(parent) {}

SingleInstance::~SingleInstance()
{
    // The socket is removed while the lock is still held. Were the lock released first, a new
    // basket could already have bound its own socket at this path, and the unlink would remove
    // that one.
    if (listener_ >= 0) {
        ::close(listener_);
        ::unlink(socketPath_.c_str());
    }
    if (lock_ >= 0)
        ::close(lock_);
}

SingleInstance::Claim SingleInstance::ClaimOrTell(const std::string& settingsFile, const std::string& folder,
                                                  std::function<void()> onNotice)
{
    if (folder.empty())
        return Claim::First;
    const std::string base = folder + "/dropbasket-" + InstanceKey(settingsFile);
    socketPath_ = base + ".socket";
    sockaddr_un address;
    lock_ = ::open((base + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lock_ < 0 || !AddressOf(socketPath_, address))
        return Claim::First;

    // The kernel drops a flock when its last descriptor closes, even after a crash, so a leftover
    // lock file blocks nobody and is never deleted.
    if (::flock(lock_, LOCK_EX | LOCK_NB) == 0) {
        onNotice_ = std::move(onNotice);
        // A socket left by a basket that ended without removing it.
        ::unlink(socketPath_.c_str());
        // Non-blocking, because Accept takes connections until none is left and would otherwise
        // hang the event loop.
        listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener_, 4) != 0) {
            if (listener_ >= 0)
                ::close(listener_);
            listener_ = -1;
            // The process still holds the lock and runs as the basket; it just cannot be told of
            // later starts.
            return Claim::First;
        }
        accepting_ = new QSocketNotifier(listener_, QSocketNotifier::Read, this);
        connect(accepting_, &QSocketNotifier::activated, this, &SingleInstance::Accept);
        return Claim::First;
    }
    ::close(lock_);
    lock_ = -1;

    // The lock's holder listens once it has taken the lock; until then connecting fails.
    const auto deadline = std::chrono::steady_clock::now() + kAnswerTime;
    while (std::chrono::steady_clock::now() < deadline) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return Claim::Unanswered;
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            ::close(fd);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            continue;
        }
        // The size less one leaves out the NUL, so 7 bytes go out. MSG_NOSIGNAL turns a closed
        // peer into a failed send instead of a SIGPIPE that would end the process.
        const bool told = PeerIsUser(fd) && ::send(fd, kNotice, sizeof kNotice - 1, MSG_NOSIGNAL) ==
                                                static_cast<ssize_t>(sizeof kNotice - 1) &&
                          LineWithin(fd, deadline) == kNoticed;
        ::close(fd);
        return told ? Claim::Told : Claim::Unanswered;
    }
    return Claim::Unanswered;
}

void SingleInstance::Accept()
{
    // One activation may stand for several waiting connections, so all are taken until accept4
    // fails.
    for (;;) {
        const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0)
            return;
        if (!PeerIsUser(fd)) {
            ::close(fd);
            continue;
        }
        // The notice is read when it comes, so a peer that sends nothing holds nothing.
        auto* reading = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        auto line = std::make_shared<std::string>();
        connect(reading, &QSocketNotifier::activated, this, [this, reading, fd, line] {
            char buffer[16];
            const ssize_t got = ::read(fd, buffer, sizeof buffer);
            if (got > 0)
                line->append(buffer, static_cast<std::size_t>(got));
            // Waits on while no line break has come and fewer than 8 bytes are held, so "not"
            // followed by "ice\n" still matches. End of input or a longer text falls through to
            // the comparison.
            if (got > 0 && line->find('\n') == std::string::npos && line->size() < sizeof kNotice)
                return;
            if (got < 0 && errno == EAGAIN)
                return;
            const bool notice = *line == kNotice;
            if (notice)
                ::send(fd, kNoticed, sizeof kNoticed - 1, MSG_NOSIGNAL);
            // Disabled before the close, since the descriptor number may be reused at once;
            // deleted later because this code runs inside the notifier's own signal.
            reading->setEnabled(false);
            reading->deleteLater();
            ::close(fd);
            if (notice && onNotice_)
                onNotice_();
        });
    }
}
