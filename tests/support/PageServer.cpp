/*
 * Answers each request head from a table of pages, driven by Qt's event loop, so a test must keep
 * that loop running while it waits. Requests that arrive while held are parked with their sockets
 * and answered on release. Each answer closes its connection.
 */
#include "support/PageServer.h"

#include <QHostAddress>

#include <memory>

PageServer::PageServer()
{
    server_.listen(QHostAddress::LocalHost);
    QObject::connect(&server_, &QTcpServer::newConnection, [this] {
        // One signal may stand for several connections, so the queue is emptied each time.
        while (QTcpSocket* socket = server_.nextPendingConnection()) {
            ++connections_;
            // A request may arrive in pieces; the slot owns this buffer, so it lasts between reads
            // and goes with the socket.
            auto buffer = std::make_shared<QByteArray>();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                buffer->append(socket->readAll());
                if (!buffer->contains("\r\n\r\n"))
                    return;
                ++requests_;
                if (held_)
                    waiting_.append({socket, *buffer});
                else
                    Answer(socket, *buffer);
                buffer->clear();
            });
        }
    });
}

PageServer::~PageServer() = default;

void PageServer::Serve(const QByteArray& path, int status, const QByteArray& body, const QByteArray& headers)
{
    pages_[path] = {status, body, headers};
}

void PageServer::Hold(bool held)
{
    held_ = held;
    if (held_)
        return;
    // The guarded pointer is null when the socket was deleted during the hold.
    for (auto& [socket, request] : waiting_)
        if (socket)
            Answer(socket, request);
    waiting_.clear();
}

std::string PageServer::Url(const char* path) const
{
    return "http://127.0.0.1:" + std::to_string(server_.serverPort()) + path;
}

void PageServer::Answer(QTcpSocket* socket, const QByteArray& request)
{
    // "GET /a HTTP/1.1" splits at the spaces into three, and item 1 is "/a".
    const QByteArray path = request.split(' ').value(1);
    const Page page = pages_.value(path, Page{404, "not found", {}});
    QByteArray response = "HTTP/1.1 " + QByteArray::number(page.status) + " Status\r\n";
    response += "Content-Length: " + QByteArray::number(page.body.size()) + "\r\n";
    // Inserted as given, so each extra header must bring its own line ending.
    response += page.headers;
    response += "Connection: close\r\n\r\n";
    response += page.body;
    socket->write(response);
    // Qt sends what is still buffered before it closes the connection.
    socket->disconnectFromHost();
}

quint16 UnusedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return probe.serverPort();
}
