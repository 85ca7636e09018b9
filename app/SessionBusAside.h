#pragma once
// Joins the session bus on a thread of its own while the basket builds its window. Qt's
// accessibility joins it when the basket's pictures are first shown, which is before the window
// is mapped; begun here, that wait runs beside the start-up's own work instead of after it.
#include <thread>

class SessionBusAside {
public:
    SessionBusAside();
    ~SessionBusAside();  // waits for the join, so that it never outlives the application

    SessionBusAside(const SessionBusAside&) = delete;
    SessionBusAside& operator=(const SessionBusAside&) = delete;

private:
    std::thread joining_;
};
