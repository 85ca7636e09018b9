#include "platform/x11/OleDragDrop.h"

#include "platform/x11/DeferredDrop.h"
#include "platform/x11/MimeDataObject.h"

#include <QDragMoveEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <map>
#include <optional>

namespace {

DWORD KeyState(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers)
{
    DWORD state = 0;
    if (buttons & Qt::LeftButton)
        state |= MK_LBUTTON;
    if (buttons & Qt::RightButton)
        state |= MK_RBUTTON;
    if (buttons & Qt::MiddleButton)
        state |= MK_MBUTTON;
    if (modifiers & Qt::ShiftModifier)
        state |= MK_SHIFT;
    if (modifiers & Qt::ControlModifier)
        state |= MK_CONTROL;
    if (modifiers & Qt::AltModifier)
        state |= MK_ALT;
    return state;
}

DWORD AllowedEffects(Qt::DropActions actions)
{
    DWORD effects = DROPEFFECT_NONE;
    if (actions & Qt::CopyAction)
        effects |= DROPEFFECT_COPY;
    if (actions & Qt::MoveAction)
        effects |= DROPEFFECT_MOVE;
    if (actions & Qt::LinkAction)
        effects |= DROPEFFECT_LINK;
    return effects;
}

// Only ever copy: a file manager told "move" would delete the dragged files. A source that
// does not allow copying is refused (Qt would turn the copy into the source's default action).
void Answer(QDropEvent* event, bool copy)
{
    if (copy && (event->possibleActions() & Qt::CopyAction)) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

// Turns one widget's Qt drag events into calls of its drop target. Lives as the widget's
// child, so it goes (and gives the target back) when the widget goes.
class DropBinding final : public QObject {
public:
    DropBinding(QWidget* widget, IDropTarget* target);
    ~DropBinding() override;

    void Unbind();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    POINTL ScreenPoint(const QDropEvent* event) const;
    void Enter(QDragEnterEvent* event);
    void Move(QDragMoveEvent* event);
    void Leave();
    void Drop(QDropEvent* event);
    void ForgetDrag();
    // The top-level window the drag messages come to.
    std::uint32_t Window() const { return static_cast<std::uint32_t>(widget_->window()->winId()); }
    // Whether the drop of the drag now over the widget is to be read off the window's thread.
    void OfferDrop(bool accepted);
    // The drop taken from Qt: its data is read first, then the target takes the drop.
    void ReadThenDrop(const platform::TakenDrop& taken);
    struct DropPlace {
        DWORD keys;
        POINTL point;
        Qt::DropActions actions;
    };
    bool DropRead(platform::MimeDataObject* drag, const QMimeData& data, const DropPlace& place);

    QWidget* widget_;
    IDropTarget* target_;
    bool acceptedDropsBefore_;
    // The drag under way, presented once at enter and read at the drop; null when the
    // target refused the drag at enter, as then it hears nothing more of it.
    platform::MimeDataObject* drag_ = nullptr;
    // As the last enter or move found them, for a drop taken from Qt.
    DWORD keys_ = 0;
    POINTL point_{};
    Qt::DropActions actions_;
};

std::map<HWND, DropBinding*>& Bindings()
{
    static std::map<HWND, DropBinding*> bindings;
    return bindings;
}

DropBinding::DropBinding(QWidget* widget, IDropTarget* target)
    : QObject(widget), widget_(widget), target_(target), acceptedDropsBefore_(widget->acceptDrops())
{
    target_->AddRef();
    Bindings()[widget_] = this;
    widget_->installEventFilter(this);
    widget_->setAcceptDrops(true);
}

DropBinding::~DropBinding()
{
    ForgetDrag();
    Bindings().erase(widget_);
    target_->Release();
}

void DropBinding::Unbind()
{
    widget_->removeEventFilter(this);
    widget_->setAcceptDrops(acceptedDropsBefore_);
    delete this;
}

bool DropBinding::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != widget_)
        return false;
    switch (event->type()) {
    case QEvent::DragEnter:
        Enter(static_cast<QDragEnterEvent*>(event));
        return true;
    case QEvent::DragMove:
        Move(static_cast<QDragMoveEvent*>(event));
        return true;
    case QEvent::DragLeave:
        Leave();
        return true;
    case QEvent::Drop:
        Drop(static_cast<QDropEvent*>(event));
        return true;
    default:
        return false;
    }
}

POINTL DropBinding::ScreenPoint(const QDropEvent* event) const
{
    const QPoint screen = widget_->mapToGlobal(event->position().toPoint());
    return POINTL{screen.x(), screen.y()};
}

void DropBinding::Enter(QDragEnterEvent* event)
{
    ForgetDrag();
    if (!event->mimeData()) {
        Answer(event, false);
        return;
    }
    drag_ = platform::MimeDataObject::Offered(*event->mimeData());
    DWORD effect = AllowedEffects(event->possibleActions());
    const HRESULT hr = target_->DragEnter(drag_, KeyState(event->buttons(), event->modifiers()),
                                          ScreenPoint(event), &effect);
    // A failed enter refuses the whole drag, whatever effect was left behind.
    if (FAILED(hr))
        ForgetDrag();
    // A drop the target failed to take is not reported to the source as done.
    Answer(event, SUCCEEDED(hr) && (effect & DROPEFFECT_COPY));
    keys_ = KeyState(event->buttons(), event->modifiers());
    point_ = ScreenPoint(event);
    actions_ = event->possibleActions();
    OfferDrop(event->isAccepted());
}

void DropBinding::Move(QDragMoveEvent* event)
{
    if (!drag_) {
        Answer(event, false);
        return;
    }
    DWORD effect = AllowedEffects(event->possibleActions());
    target_->DragOver(KeyState(event->buttons(), event->modifiers()), ScreenPoint(event), &effect);
    Answer(event, effect & DROPEFFECT_COPY);
    keys_ = KeyState(event->buttons(), event->modifiers());
    point_ = ScreenPoint(event);
    actions_ = event->possibleActions();
    OfferDrop(event->isAccepted());
}

void DropBinding::OfferDrop(bool accepted)
{
    if (platform::DropsReadOffThread())
        platform::OfferDropsOf(Window(), accepted && drag_ && !drag_->WrittenBySourceOnly());
}

void DropBinding::Leave()
{
    if (drag_)
        if (const std::optional<platform::TakenDrop> taken = platform::TakeDrop(Window())) {
            ReadThenDrop(*taken);
            return;
        }
    if (platform::DropsReadOffThread())
        platform::OfferDropsOf(Window(), false);
    if (!drag_)
        return;
    target_->DragLeave();
    ForgetDrag();
}

void DropBinding::Drop(QDropEvent* event)
{
    if (!drag_ || !event->mimeData()) {
        ForgetDrag();
        Answer(event, false);
        return;
    }
    DWORD effect = AllowedEffects(event->possibleActions());
    if (drag_->Drag() != event->mimeData()) {
        drag_->Release();
        drag_ = platform::MimeDataObject::Offered(*event->mimeData());
    }
    // The target reads what it needs while the drop lasts; the drag is gone after it.
    drag_->Open(*event->mimeData());
    const HRESULT hr = target_->Drop(drag_, KeyState(event->buttons(), event->modifiers()),
                                     ScreenPoint(event), &effect);
    drag_->LetGo();
    ForgetDrag();
    // A drop the target failed to take is not reported to the source as done.
    Answer(event, SUCCEEDED(hr) && (effect & DROPEFFECT_COPY));
}

void DropBinding::ReadThenDrop(const platform::TakenDrop& taken)
{
    platform::MimeDataObject* drag = drag_;
    drag->AddRef();
    ForgetDrag();
    // The keys as they are at the drop, as Qt would have asked them.
    const DWORD keys = (keys_ & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON)) |
                       KeyState({}, QGuiApplication::queryKeyboardModifiers());
    std::vector<CLIPFORMAT> formats;
    try {
        formats = platform::DropFormatsFor(widget_, drag, keys);
    } catch (...) {
        platform::FinishDrop(taken, false);
        drag->Release();
        return;
    }
    const QPointer<DropBinding> self(this);
    const DropPlace place{keys, point_, actions_};
    // The reader's thread has the object alone until done: the binding let go of it above.
    const auto prepare = [drag, formats](const QMimeData& data) {
        drag->Open(data);
        drag->Prepare(formats);
        drag->LetGo();
    };
    platform::ReadDrop(taken, drag->TypesFor(formats), drag->OfferedTypes(), prepare,
                       [self, drag, taken, place](std::shared_ptr<QMimeData> data) {
                           const bool accepted = data && self && self->DropRead(drag, *data, place);
                           platform::FinishDrop(taken, accepted);
                           drag->Release();
                       });
}

bool DropBinding::DropRead(platform::MimeDataObject* drag, const QMimeData& data, const DropPlace& place)
{
    DWORD effect = AllowedEffects(place.actions);
    drag->Open(data);
    const HRESULT hr = target_->Drop(drag, place.keys, place.point, &effect);
    drag->LetGo();
    return SUCCEEDED(hr) && (effect & DROPEFFECT_COPY) && (place.actions & Qt::CopyAction);
}

void DropBinding::ForgetDrag()
{
    if (drag_)
        drag_->Release();
    drag_ = nullptr;
}

}  // namespace

HRESULT RegisterDragDrop(HWND handle, IDropTarget* target)
{
    if (!handle)
        return DRAGDROP_E_INVALIDHWND;
    if (!target)
        return E_INVALIDARG;
    if (Bindings().count(handle))
        return DRAGDROP_E_ALREADYREGISTERED;
    new DropBinding(handle, target);
    return S_OK;
}

HRESULT RevokeDragDrop(HWND handle)
{
    const auto found = Bindings().find(handle);
    if (found == Bindings().end())
        return DRAGDROP_E_NOTREGISTERED;
    found->second->Unbind();
    return S_OK;
}
