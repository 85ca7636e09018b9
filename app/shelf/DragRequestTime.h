#pragma once

#include <QAbstractNativeEventFilter>
#include <QByteArray>

#include <cstdint>

#include <xcb/xcb.h>

// pcmanfm asks for a drag's files (text/uri-list) dated with the Unix time in seconds, which is
// no X server time, and refuses the drop until it has them. Qt takes each request's time as the
// application's X time, which only ever moves forward: from then on every clipboard claim of the
// basket carries a time in the future, the server ignores it, and Ctrl+C copies nothing; and Qt
// answers only a request dated as its last drag position, which such a request matches by chance.
// This filter sees each event before Qt does and keeps the latest time the server itself stamped
// on one. A request for the drag's data dated far beyond it never reaches Qt when it asks for the
// URIs of a basket's drag that is running: it is answered here. Any other is dated at that latest
// time and left to Qt, which answers it with nothing.
class DragRequestTime final : public QAbstractNativeEventFilter {
public:
    // How far a request may lie ahead of the latest stamped time: another program's events can
    // be newer than the basket's, but not by this much while the basket's own drag is running.
    static constexpr xcb_timestamp_t kLead = 60'000;

    // Names the URIs of the basket's drag while it runs.
    class Offer {
    public:
        explicit Offer(const QByteArray& uriList);
        ~Offer();
        Offer(const Offer&) = delete;
        Offer& operator=(const Offer&) = delete;
    };

    // Without a connection (c null) requests are only dated, never answered.
    DragRequestTime(xcb_connection_t* c, xcb_atom_t xdndSelection, xcb_atom_t uriList, std::uint8_t inputExtension)
        : c_(c), xdndSelection_(xdndSelection), uriList_(uriList), inputExtension_(inputExtension)
    {
    }

    // Installs one on the application's X connection; nothing without one.
    static void Install();

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    void Saw(xcb_timestamp_t time);
    bool Answer(const xcb_selection_request_event_t& request);

    xcb_connection_t* c_;
    xcb_atom_t xdndSelection_;
    xcb_atom_t uriList_;
    std::uint8_t inputExtension_;  // the XInput extension's major opcode, 0 without it
    xcb_timestamp_t latest_ = XCB_CURRENT_TIME;
};
