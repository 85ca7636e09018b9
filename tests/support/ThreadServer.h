#pragma once
// An HTTP server on 127.0.0.1 running on its own thread, for code that blocks while it fetches
// (PageServer answers only while the caller's event loop turns). One connection at a time.
#include <atomic>
#include <string>
#include <thread>

class ThreadServer {
public:
    enum class Mode {
        Answer,   // sends the response, then closes
        Trickle,  // sends a header promising a large body, then one byte every 100 ms for ever
        Silent,   // reads the request and never answers
    };
    explicit ThreadServer(Mode mode, std::string response = {});
    // Closes every connection.
    ~ThreadServer();

    std::string Url(const char* path) const;
    int Connections() const { return connections_; }
    int Requests() const { return requests_; }
    // A connection is accepted and the client has not closed it.
    bool ClientConnected() const { return clientConnected_; }

private:
    void Run();
    void Serve(int client);

    Mode mode_;
    std::string response_;
    int listener_ = -1;
    int stopPipe_[2] = {-1, -1};
    int port_ = 0;
    std::atomic<int> connections_{0};
    std::atomic<int> requests_{0};
    std::atomic<bool> clientConnected_{false};
    std::thread thread_;
};

// An HTTP/1.1 200 response carrying body.
std::string OkResponse(const std::string& body);
