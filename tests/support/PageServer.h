#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for network tests: serves set pages, counts requests,
// and can hold its answers back (a server that never answers).
#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

#include <string>

class PageServer {
public:
    PageServer();
    ~PageServer();

    // Unknown paths answer 404.
    void Serve(const QByteArray& path, int status, const QByteArray& body, const QByteArray& headers = {});
    // While held, requests are read but not answered; releasing answers them.
    void Hold(bool held);

    std::string Url(const char* path) const;
    int Requests() const { return requests_; }
    // Connections accepted, answered or not.
    int Connections() const { return connections_; }

private:
    struct Page {
        int status;
        QByteArray body;
        QByteArray headers;
    };
    void Answer(QTcpSocket* socket, const QByteArray& request);

    QTcpServer server_;
    QMap<QByteArray, Page> pages_;
    QList<QPair<QPointer<QTcpSocket>, QByteArray>> waiting_;
    bool held_ = false;
    int requests_ = 0;
    int connections_ = 0;
};

// A loopback port with nothing listening on it.
quint16 UnusedPort();
