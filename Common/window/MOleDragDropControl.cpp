// The drop-target component's side that needs a window system: binding it to a control, and
// reading dropped pictures.
#include "Common/MOleDragDrop.h"

#include <QBuffer>
#include <QImage>
#include <QWidget>

#include "Common/HrCheck.h"
#include "platform/winapi/GlobalMemory.h"
#include "platform/x11/GdiBitmaps.h"
#include "platform/x11/OleDragDrop.h"

void TMOleDragDrop::SetDropControl(TWinControl* Value)
{
    if (Value == FDropControl.get())
        return;
    if (FDropTarget && FDropControl && !Value) {
        try {
            HRCHECK( ::RevokeDragDrop( FDropControl->Handle ) );
        } catch (...) {
        }
    }
    FollowControl(Value);
    FDropControl = Value;
    FDropControlObject = Value;
    FReleaseControl = [](TMOleDragDrop* self) { self->SetDropControl(nullptr); };
    if (FDropTarget && FDropControl)
        ::RegisterDragDrop(FDropControl->Handle, FDropTarget);
}

// The control's removal clears the drop control while the control still exists, so no
// pointer to a destroyed widget is ever kept or revoked later.
void TMOleDragDrop::FollowControl(TWinControl* control)
{
    QObject::disconnect(FControlWatch);
    if (control)
        FControlWatch = connect(control, &QObject::destroyed, this,
                                [this, control] { Notification(control, opRemove); });
}

void TMOleDropTarget::ReadBitmap(IDataObject* aDataObj, FORMATETC* fe, TBitmap* bitmap)
{
    STGMEDIUM medium{};
    if (FAILED(aDataObj->GetData(fe, &medium)))
        return;
    STGMEDIUM palette{};
    bool hasPalette = false;
    try {
        if (fe->cfFormat == CF_BITMAP && medium.tymed == TYMED_GDI) {
            FORMATETC paletteFormat = *fe;
            paletteFormat.cfFormat = CF_PALETTE;
            hasPalette = SUCCEEDED(aDataObj->GetData(&paletteFormat, &palette));
            QImage image = platform::ImageFromBitmapHandle(medium.hBitmap, hasPalette ? palette.hBitmap : nullptr);
            if (!image.isNull())
                *bitmap = image;
        } else if (fe->cfFormat == CF_DIB && medium.tymed == TYMED_HGLOBAL) {
            std::size_t size = GlobalSize(medium.hGlobal);
            if (const void* dib = GlobalLock(medium.hGlobal)) {
                LoadDIB(bitmap, dib, size);
                GlobalUnlock(medium.hGlobal);
            }
        }
    } catch (...) {
    }
    if (hasPalette)
        ReleaseStgMedium(&palette);
    ReleaseStgMedium(&medium);
}

void TMOleDropTarget::LoadDIB(TBitmap* bitmap, const void* dib, std::size_t size)
{
    TMauto_ptr<QBuffer> stream(new QBuffer);
    stream->setData(BmpFileOfDIB(dib, size));
    stream->open(QIODevice::ReadOnly);
    bitmap->load(stream.get(), "BMP");
}

bool TMOleDragDrop::GetDropData(IDataObject* aDataObj, TMDropType aType, TBitmap* bitmap)
{
    FORMATETC fe;
    if (!FDropTarget || !GetDropData(aDataObj, aType, &fe))
        return false;
    FDropTarget->ReadBitmap(aDataObj, &fe, bitmap);
    return true;
}
