#pragma once

#include <QAbstractNativeEventFilter>

#include <cstdint>

#include <xcb/xcb.h>

// Some drop targets (pcmanfm) ask for a drag's data with a time that is no X server time at all
// (the Unix time in seconds). Qt takes each request's time as the application's X time, which
// only ever moves forward, so from then on every clipboard claim of the basket carries a time in
// the future, the server ignores it, and Ctrl+C copies nothing. This filter sees each event before
// Qt does, keeps the latest time the server itself stamped on one, and dates a request for the
// drag's data that lies far beyond it at that time instead. Not at CurrentTime: Qt answers that
// with the drag's data, and pcmanfm, learning the files, would then want to move them, which the
// drag does not offer; as it is, the request is answered with nothing, as before.
class DragRequestTime final : public QAbstractNativeEventFilter {
public:
    // How far a request may lie ahead of the latest stamped time: another program's events can
    // be newer than the basket's, but not by this much while the basket's own drag is running.
    static constexpr xcb_timestamp_t kLead = 60'000;

    DragRequestTime(xcb_atom_t xdndSelection, std::uint8_t inputExtension)
        : xdndSelection_(xdndSelection), inputExtension_(inputExtension)
    {
    }

    // Installs one on the application's X connection; nothing without one.
    static void Install();

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    void Saw(xcb_timestamp_t time);

    xcb_atom_t xdndSelection_;
    std::uint8_t inputExtension_;  // the XInput extension's major opcode, 0 without it
    xcb_timestamp_t latest_ = XCB_CURRENT_TIME;
};
