#pragma once
// What a window manager is told about, and tells of, a small fixed top-level window: its
// _NET_WM_STATE before it is mapped, and where it really stands. Window managers differ in the
// events they send while they frame and place a window, and Qt can be left believing a window
// stands where it was created; the X server itself is asked instead.
#include <QAbstractNativeEventFilter>
#include <QMargins>
#include <QPoint>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QTimer;
class QWindow;

// existing with every atom of add appended that it lacks, and every atom of remove taken out;
// the order of what stays is kept.
std::vector<std::uint32_t> MergedStates(const std::vector<std::uint32_t>& existing,
                                        const std::vector<std::uint32_t>& add,
                                        const std::vector<std::uint32_t>& remove);

// Before the window is mapped: kept above other windows, and out of taskbars and pagers when
// noTaskBar (the state is taken out otherwise, also where no window manager removes it on unmap).
// Does nothing off X11.
void PrepareWindowStates(QWindow* window, bool noTaskBar);

// The window's client origin in root coordinates, as the X server has it; none off X11.
std::optional<QPoint> ServerClientOrigin(QWindow* window);
// The frame the window manager put around the window (_NET_FRAME_EXTENTS); none published is 0.
QMargins ServerFrameExtents(QWindow* window);
// The top-left of the window's frame on the X server, what QWidget::pos() should give; none off X11.
std::optional<QPoint> ServerFramePosition(QWindow* window);

// Keeps Qt's idea of a top-level window's position equal to the X server's. When the window has
// been reparented or mapped, or when asked, the server's client origin is compared with Qt's;
// on a difference the window is sent the synthetic ConfigureNotify that window managers send
// (root coordinates), which Qt takes as the truth. A manager that places a new window by rules
// of its own, or off by its decoration, is asked once more for the position the window wanted.
class TrueWindowPosition : public QAbstractNativeEventFilter {
public:
    // window gives the window to watch, which may be remade while the program runs.
    explicit TrueWindowPosition(std::function<QWindow*()> window);
    ~TrueWindowPosition() override;
    TrueWindowPosition(const TrueWindowPosition&) = delete;
    TrueWindowPosition& operator=(const TrueWindowPosition&) = delete;

    // Compares now; true when Qt had to be told.
    bool Correct();
    // The frame position the window asks for at its next map: asked again, a few times at most,
    // while the manager's placing puts it elsewhere, until it stands there or StopAsking.
    void WantAtNextMap(QPoint framePosition);
    // The window is moved by other means now (the user drags it).
    void StopAsking();

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    void AskAgain(QWindow* window);
    std::function<QWindow*()> window_;
    std::optional<QPoint> wanted_;
    int asked_ = 0;
    std::unique_ptr<QTimer> placing_;
};
