#pragma once
// A non-visual component that makes one control of its form an OLE drop target: it classifies
// each drag into drop types, raises drag events and pulls the dropped data out afterwards.
#include "Common/ClassLibrary.h"
#include "Common/MDropTypes.h"
#include "platform/winapi/ComObject.h"

#include <QByteArray>
#include <QObject>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

enum TOperation { opInsert, opRemove };

// Holds one heap object and destroys it on every way out of its scope.
template <typename T>
class TMauto_ptr : public std::unique_ptr<T> {
public:
    using std::unique_ptr<T>::unique_ptr;
};

// The registered formats "UniformResourceLocator" and "HTML Format"; 0 until the first drop target exists.
inline UINT CF_URL = 0;
inline UINT CF_HTML = 0;

using TMDragEnterEvent = std::function<void(TObject* Sender, IDataObject* aDataObj, DWORD grfKeyState, POINTL pt,
                                            DWORD* pdwEffect, FORMATETC& feFormat, TMDropTypes aDropTypes)>;
using TMDragOverEvent =
    std::function<void(TObject* Sender, DWORD grfKeyState, POINTL pt, DWORD* pdwEffect, TMDropTypes aDropTypes)>;
using TMDragLeaveEvent = std::function<void(TObject* Sender)>;
using TMDragDropEvent = std::function<void(TObject* Sender, IDataObject* aDataObj, DWORD grfKeyState, POINTL pt,
                                           DWORD* pdwEffect, FORMATETC& feFormat)>;
using TMSimpleDropEvent = std::function<void(TObject* Sender, IDataObject* aDataObj, DWORD grfKeyState, POINTL pt,
                                             DWORD* pdwEffect, TMDropTypes aDropTypes)>;

class TMOleDragDrop;

// The BMP file image of a packed DIB block as LoadDIB hands it to the bitmap: a 14-byte file
// header whose pixel offset assumes a full colour table (8 bits or less) or three masks.
QByteArray BmpFileOfDIB(const void* dib, std::size_t size);

// The COM object OLE calls while something is dragged over the component's drop control.
class TMOleDropTarget : public platform::ComObject<IDropTarget, IID_IDropTarget> {
public:
    explicit TMOleDropTarget(TMOleDragDrop* ADragDrop);
    ~TMOleDropTarget() override;

    HRESULT DragEnter(IDataObject* pDataObj, DWORD grfKeyState, POINTL pt, DWORD* pdwEffect) override;
    HRESULT DragOver(DWORD grfKeyState, POINTL pt, DWORD* pdwEffect) override;
    HRESULT DragLeave() override;
    HRESULT Drop(IDataObject* pDataObj, DWORD grfKeyState, POINTL pt, DWORD* pdwEffect) override;

    // Readers of one found entry; each releases the medium it obtains exactly once.
    AnsiString ReadText(IDataObject* aDataObj, FORMATETC* fe);
    WideString ReadWideText(IDataObject* aDataObj, FORMATETC* fe);
    void ReadFileNames(IDataObject* aDataObj, FORMATETC* fe, TStrings* list);
    void ReadBitmap(IDataObject* aDataObj, FORMATETC* fe, TBitmap* bitmap);
    // Loads a packed DIB (info header, colours or masks, pixels) of size bytes as a BMP file.
    void LoadDIB(TBitmap* bitmap, const void* dib, std::size_t size);

    const FORMATETC& FormatEtc() const { return FFormatEtc; }

private:
    DWORD DefaultEffect() const;

    TMOleDragDrop* FDragDrop;
    FORMATETC FFormatEtc;
};

class TMOleDragDrop : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool EnabledTarget READ EnabledTarget WRITE SetEnabledTarget)
    Q_PROPERTY(bool Ansicode READ Ansicode WRITE SetAnsicode)

public:
    // A component whose owner carries this dynamic property set to true is at design time.
    static constexpr const char* DesigningProperty = "csDesigning";

    explicit TMOleDragDrop(TComponent* AOwner);
    ~TMOleDragDrop() override;

    TWinControl* DropControl() const { return FDropControl.get(); }
    // Binding a control needs the window system: Common/window/MOleDragDropControl.cpp.
    void SetDropControl(TWinControl* Value);
    bool EnabledTarget() const { return FEnabledTarget; }
    void SetEnabledTarget(bool Value);
    bool Ansicode() const { return FAnsicode; }
    void SetAnsicode(bool Value) { FAnsicode = Value; }

    const TMDragEnterEvent& OnDragEnter() const { return FOnDragEnter; }
    void SetOnDragEnter(TMDragEnterEvent handler) { FOnDragEnter = std::move(handler); }
    const TMDragOverEvent& OnDragOver() const { return FOnDragOver; }
    void SetOnDragOver(TMDragOverEvent handler) { FOnDragOver = std::move(handler); }
    const TMDragLeaveEvent& OnDragLeave() const { return FOnDragLeave; }
    void SetOnDragLeave(TMDragLeaveEvent handler) { FOnDragLeave = std::move(handler); }
    const TMDragDropEvent& OnDragDrop() const { return FOnDragDrop; }
    void SetOnDragDrop(TMDragDropEvent handler) { FOnDragDrop = std::move(handler); }
    const TMSimpleDropEvent& OnSimpleDrop() const { return FOnSimpleDrop; }
    void SetOnSimpleDrop(TMSimpleDropEvent handler) { FOnSimpleDrop = std::move(handler); }

    // The drop types found at the last DragEnter made while the target was enabled.
    TMDropTypes DropTypes() const { return FDropTypes; }
    // None at design time.
    TMOleDropTarget* DropTarget() const { return FDropTarget; }

    // Called by the owner once its stored properties are set.
    virtual void Loaded();
    virtual void Notification(TComponent* AComponent, TOperation Operation);

    // Finds the first listed entry whose format stands for aType and writes it to fe.
    bool GetDropData(IDataObject* aDataObj, TMDropType aType, FORMATETC* fe);
    // Each reads the found entry; all answer false, output untouched, when no entry stands for aType.
    bool GetDropData(IDataObject* aDataObj, TMDropType aType, AnsiString& text);
    bool GetDropData(IDataObject* aDataObj, TMDropType aType, WideString& text);
    // Appends the dropped paths to list.
    bool GetDropData(IDataObject* aDataObj, TMDropType aType, TStrings* list);
    bool GetDropData(IDataObject* aDataObj, TMDropType aType, TBitmap* bitmap);
    // Hands the found entry's bytes up to its first zero byte to read, unconverted and not
    // copied: they are valid during the call only, and the medium is released after it. read
    // gets no bytes when the medium cannot be had; false, read not called, when no entry
    // stands for aType.
    bool ReadDropBytes(IDataObject* aDataObj, TMDropType aType, const std::function<void(std::string_view)>& read);

private:
    friend class TMOleDropTarget;

    // The drop control as OLE knows it: FDropControl->Handle is its window handle.
    class TDropControlRef {
    public:
        struct THandleView {
            HWND Handle = nullptr;
        };
        TDropControlRef& operator=(TWinControl* control)
        {
            FView.Handle = control;
            return *this;
        }
        TWinControl* get() const { return FView.Handle; }
        const THandleView* operator->() const { return &FView; }
        explicit operator bool() const { return FView.Handle != nullptr; }

    private:
        THandleView FView;
    };

    bool IsDesigning() const;
    void FollowControl(TWinControl* control);
    // SetDropControl(nullptr), reached without linking the window side when no control was set.
    void ReleaseDropControl();

    TMOleDropTarget* FDropTarget = nullptr;
    TDropControlRef FDropControl;
    TComponent* FDropControlObject = nullptr;  // the same control, as its component
    void (*FReleaseControl)(TMOleDragDrop*) = nullptr;
    bool FEnabledTarget = true;
    bool FAnsicode = true;
    TMDropTypes FDropTypes;
    TMDragEnterEvent FOnDragEnter;
    TMDragOverEvent FOnDragOver;
    TMDragLeaveEvent FOnDragLeave;
    TMDragDropEvent FOnDragDrop;
    TMSimpleDropEvent FOnSimpleDrop;

    QMetaObject::Connection FControlWatch;
    QMetaObject::Connection FOwnerWatch;
};
