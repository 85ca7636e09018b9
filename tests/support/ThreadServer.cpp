/*
 * Serves HTTP from a thread of its own, so it can answer while the test's thread is blocked in a
 * request. Run takes clients one at a time, and Serve reads the request head and then behaves as
 * the mode says. Both poll a pipe beside their socket, and closing its write end stops them
 * whatever they are waiting for.
 */
#include "support/ThreadServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace {

constexpr int kTrickleIntervalMs = 100;

bool SendAll(int fd, const std::string& data)
{
    std::size_t done = 0;
    while (done < data.size()) {
        // MSG_NOSIGNAL turns a closed client into an error return; SIGPIPE would end the test
        // program. A send may take only part of the data, hence the loop.
        ssize_t n = ::send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

std::string OkResponse(const std::string& body)
{
    return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" +
           body;
}

ThreadServer::ThreadServer(Mode mode, std::string response) : mode_(mode), response_(std::move(response))
{
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The port is left at 0, so bind picks a free one and getsockname reads it back for Url.
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 4) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
        ::pipe2(stopPipe_, O_CLOEXEC) != 0)
        throw std::runtime_error("loopback server could not listen");
    port_ = ntohs(address.sin_port);
    // Started last, as Run needs the listener and the pipe ready.
    thread_ = std::thread([this] { Run(); });
}

ThreadServer::~ThreadServer()
{
    ::close(stopPipe_[1]);
    // The closed write end wakes the thread's poll. The descriptors it polls are closed only after
    // it has ended, so it cannot touch a reused number.
    thread_.join();
    ::close(stopPipe_[0]);
    ::close(listener_);
}

std::string ThreadServer::Url(const char* path) const
{
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

void ThreadServer::Run()
{
    for (;;) {
        pollfd fds[] = {{listener_, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0 && errno != EINTR)
            return;
        // A closed write end shows as a hang-up, not as readable data, so any event here means
        // stop.
        if (fds[1].revents)
            return;
        // Also reached after an interrupted poll, where no events are set and the loop starts
        // over.
        if (!(fds[0].revents & POLLIN))
            continue;
        int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        ++connections_;
        // Stays set until Serve returns, which in the Trickle and Silent modes means until the
        // client closes or the server stops.
        clientConnected_ = true;
        Serve(client);
        clientConnected_ = false;
        ::close(client);
    }
}

void ThreadServer::Serve(int client)
{
    // Returns false when the server stops or the client closes.
    auto wait = [&](int timeoutMs, std::string* request) {
        pollfd fds[] = {{client, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
        int n = ::poll(fds, 2, timeoutMs);
        // An interrupted poll counts as still waiting, so callers simply go round again.
        if (n < 0)
            return errno == EINTR;
        if (fds[1].revents)
            return false;
        if (fds[0].revents) {
            char buffer[4096];
            ssize_t got = ::recv(client, buffer, sizeof buffer, 0);
            // Zero bytes means the client closed its side.
            if (got <= 0)
                return false;
            if (request)
                request->append(buffer, static_cast<std::size_t>(got));
        }
        // A timeout ends here as well, with true: that is what paces Trickle.
        return true;
    };

    std::string request;
    // The head may come in several reads, so the whole text is searched after each.
    while (request.find("\r\n\r\n") == std::string::npos)
        if (!wait(-1, &request))
            return;
    ++requests_;

    switch (mode_) {
    case Mode::Answer:
        SendAll(client, response_);
        return;
    case Mode::Trickle:
        // Promises 100,000,000 bytes and sends one about every 100 ms, so the body would take some
        // 10,000,000 seconds: the client keeps receiving but never finishes.
        if (!SendAll(client, "HTTP/1.1 200 OK\r\nContent-Length: 100000000\r\n\r\n"))
            return;
        while (wait(kTrickleIntervalMs, nullptr))
            if (!SendAll(client, "x"))
                return;
        return;
    case Mode::Silent:
        // No timeout: whatever the client sends is read and dropped until it closes or the server
        // stops.
        while (wait(-1, nullptr)) {
        }
        return;
    }
}
