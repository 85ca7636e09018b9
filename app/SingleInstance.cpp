#include "app/SingleInstance.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char kNotice[] = "notice\n";
constexpr char kNoticed[] = "noticed\n";
// How long a later start waits for the first basket, which may itself still be starting.
constexpr int kAnswerMs = 5000;

bool PrivateFolder(const std::string& path, unsigned uid)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == uid && (st.st_mode & 077) == 0;
}

// Whether the peer of a connected local socket runs as this user.
bool PeerIsUser(const QLocalSocket& socket)
{
    struct ucred cred {};
    socklen_t length = sizeof cred;
    return ::getsockopt(static_cast<int>(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &cred, &length) == 0 &&
           cred.uid == ::getuid();
}

}  // namespace

std::string InstanceKey(const std::string& settingsFile)
{
    std::error_code error;
    std::filesystem::path canonical = std::filesystem::weakly_canonical(std::filesystem::absolute(settingsFile), error);
    if (error)
        canonical = std::filesystem::absolute(settingsFile).lexically_normal();
    const QByteArray hash =
        QCryptographicHash::hash(QByteArray::fromStdString(canonical.string()), QCryptographicHash::Sha256).toHex();
    return hash.left(32).toStdString();
}

std::string PrivateRuntimeFolder(const std::string& xdgRuntimeDir, unsigned uid)
{
    if (!xdgRuntimeDir.empty() && xdgRuntimeDir.front() == '/' && PrivateFolder(xdgRuntimeDir, uid))
        return xdgRuntimeDir;
    const std::string own = "/tmp/dropbasket-" + std::to_string(uid);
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
    if (server_)
        server_->close();
    if (lock_ >= 0)
        ::close(lock_);
}

SingleInstance::Claim SingleInstance::ClaimOrTell(const std::string& settingsFile, const std::string& folder,
                                                  std::function<void()> onNotice)
{
    if (folder.empty())
        return Claim::First;
    const std::string base = folder + "/dropbasket-" + InstanceKey(settingsFile);
    const QString socketPath = QString::fromStdString(base + ".socket");
    lock_ = ::open((base + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lock_ < 0)
        return Claim::First;

    if (::flock(lock_, LOCK_EX | LOCK_NB) == 0) {
        onNotice_ = std::move(onNotice);
        // A socket left by a basket that ended without closing it.
        QLocalServer::removeServer(socketPath);
        server_ = new QLocalServer(this);
        server_->setSocketOptions(QLocalServer::UserAccessOption);
        connect(server_, &QLocalServer::newConnection, this, &SingleInstance::Answer);
        server_->listen(socketPath);
        return Claim::First;
    }
    ::close(lock_);
    lock_ = -1;

    // The lock's holder listens once it has taken the lock; until then connecting fails.
    const QDeadlineTimer deadline(kAnswerMs);
    while (!deadline.hasExpired()) {
        QLocalSocket socket;
        socket.connectToServer(socketPath);
        if (!socket.waitForConnected(static_cast<int>(deadline.remainingTime()))) {
            QThread::msleep(50);
            continue;
        }
        if (!PeerIsUser(socket))
            return Claim::Unanswered;
        socket.write(kNotice);
        socket.waitForBytesWritten(static_cast<int>(deadline.remainingTime()));
        while (!socket.canReadLine() && socket.waitForReadyRead(static_cast<int>(deadline.remainingTime()))) {
        }
        return socket.readLine() == kNoticed ? Claim::Told : Claim::Unanswered;
    }
    return Claim::Unanswered;
}

void SingleInstance::Answer()
{
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!PeerIsUser(*socket)) {
            socket->abort();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
            if (!socket->canReadLine())
                return;
            if (socket->readLine() == kNotice) {
                socket->write(kNoticed);
                socket->flush();
                if (onNotice_)
                    onNotice_();
            }
            socket->disconnectFromServer();
        });
    }
}
