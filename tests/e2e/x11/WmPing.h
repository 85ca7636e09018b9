#pragma once
// Pings one window as a window manager does (_NET_WM_PING in a WM_PROTOCOLS client message) and
// hears its answers, which come back to the root window.
#include <xcb/xcb.h>

#include <chrono>
#include <cstdint>
#include <functional>

class WmPing {
public:
    explicit WmPing(xcb_window_t window);  // on $DISPLAY
    ~WmPing();
    WmPing(const WmPing&) = delete;
    WmPing& operator=(const WmPing&) = delete;

    bool Connected() const;
    void Send(uint32_t serial);
    // Waits at most `wait` for the server, then calls answered with the serial of each answer heard.
    void Receive(std::chrono::milliseconds wait, const std::function<void(uint32_t serial)>& answered);

private:
    xcb_connection_t* connection_;
    xcb_window_t window_;
    xcb_window_t root_ = XCB_WINDOW_NONE;
    xcb_atom_t protocols_ = XCB_ATOM_NONE;
    xcb_atom_t ping_ = XCB_ATOM_NONE;
};
