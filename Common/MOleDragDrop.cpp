/*
 * Connects OLE's drag callbacks to the component's events and reads dropped data out of the data
 * object. DragEnter classifies the offered formats and leaves the result in the component's
 * FDropTypes, from which DragOver and Drop take their default effect. A drop handler then calls
 * one of the GetDropData overloads or ReadDropBytes, which look up a matching entry and read its
 * medium. The component owns the drop target, while the target points back to it and uses its
 * private state, so the component must outlive the target.
 */
#include "Common/MOleDragDrop.h"

#include "Common/HrCheck.h"
#include "platform/winapi/Clipboard.h"
#include "platform/winapi/CodePage.h"
#include "platform/winapi/GlobalMemory.h"
#include "platform/winapi/Ole.h"
#include "platform/winapi/ShellDrop.h"
#include "platform/posix/Utf8.h"

#include <QVariant>

#include <cstring>
#include <optional>

namespace {

// OLE is initialised for the main thread while this module is loaded.
class TOleInitClass {
public:
    TOleInitClass() { OleInitialize(nullptr); }
    ~TOleInitClass() { OleUninitialize(); }
};

TOleInitClass OleInit;

std::optional<TMDropType> DropTypeOf(UINT format)
{
    switch (format) {
    case CF_TEXT:
        return dtText;
    case CF_UNICODETEXT:
        return dtUnicodeText;
    case CF_HDROP:
        return dtFiles;
    case CF_DIB:
    case CF_BITMAP:
        return dtBitmap;
    default:
        break;
    }
    // Registered formats get their numbers at run time, so they cannot be case labels above.
    if (format == CF_URL)
        return dtURL;
    if (format == CF_HTML)
        return dtHTML;
    return std::nullopt;
}

// Decides whether an entry adds to the drag's types: whole content, no target device, and a format
// that has a drop type. The medium must be global memory alone; an entry offering TYMED_HGLOBAL |
// TYMED_ISTREAM (1 | 4 = 5) is passed over.
bool Counts(const FORMATETC& fe, HRESULT queryStatus)
{
    return fe.ptd == nullptr && fe.dwAspect == DVASPECT_CONTENT && fe.lindex == -1 && fe.tymed == TYMED_HGLOBAL &&
           SUCCEEDED(queryStatus) && DropTypeOf(fe.cfFormat).has_value();
}

// Hands the locked bytes of an entry's global-memory medium to read; a failed GetData or a
// medium of another kind is read as no bytes. The medium is released exactly once.
template <typename Reader>
void ReadGlobal(IDataObject* aDataObj, FORMATETC* fe, Reader read)
{
    STGMEDIUM medium{};
    if (FAILED(aDataObj->GetData(fe, &medium)))
        return;
    if (medium.tymed == TYMED_HGLOBAL) {
        if (const void* block = GlobalLock(medium.hGlobal)) {
            // The reader allocates strings or runs a caller's function and may throw; the block is
            // then unlocked and the medium released before the exception goes on.
            try {
                // GlobalSize can exceed the length the source asked for, which is why the text
                // readers also stop at a terminator.
                read(static_cast<const char*>(block), GlobalSize(medium.hGlobal));
            } catch (...) {
                GlobalUnlock(medium.hGlobal);
                ReleaseStgMedium(&medium);
                throw;
            }
            GlobalUnlock(medium.hGlobal);
        }
    }
    ReleaseStgMedium(&medium);
}

// 8-bit text ends at its first zero byte or at the end of the block.
std::string_view BytesOf(const char* block, std::size_t size)
{
    const void* nul = std::memchr(block, 0, size);
    return {block, nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - block) : size};
}

// UTF-16 text ends at its first zero character or at the end of the block.
std::u16string WideOf(const char* block, std::size_t size)
{
    std::u16string text;
    // Requiring i + 1 < size drops an odd last byte: a block of 5 bytes yields the units at 0 and
    // 2. Building each unit from bytes also avoids any demand on alignment.
    for (std::size_t i = 0; i + 1 < size; i += 2) {
        auto c = static_cast<char16_t>(static_cast<unsigned char>(block[i]) |
                                       (static_cast<unsigned char>(block[i + 1]) << 8));
        if (c == 0)
            break;
        text.push_back(c);
    }
    return text;
}

// Decodes UTF-8 without giving up on bad input: a broken, cut or overlong sequence becomes one '?',
// so that a single bad byte does not cost the rest of a clipped document.
std::u16string DecodeUtf8(std::string_view bytes)
{
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
    std::u16string text;
    // The byte count is enough room: sequences of one to three bytes give one UTF-16 unit, and
    // four bytes give two.
    text.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        const unsigned char lead = byte(i);
        const std::size_t length = platform::Utf8SequenceLength(bytes, i);
        if (length == 0) {
            // The '?' stands for the lead byte and the following bytes that continued its sequence.
            const std::size_t started = platform::Utf8LeadLength(lead);
            // Starting at 1 guarantees progress even on a byte that can start nothing. In E2 82
            // 41, where E2 announces three bytes, 82 is taken as a continuation and 41 is not, so
            // the result is '?' followed by 'A'.
            std::size_t taken = 1;
            while (taken < started && i + taken < bytes.size() && (byte(i + taken) & 0xC0) == 0x80)
                ++taken;
            text.push_back(u'?');
            i += taken;
            continue;
        }
        // The mask strips the length bits from the lead. For E2 82 AC it is 0x0F, leaving 2; the
        // two continuation bytes then make 0x82 and 0x20AC.
        char32_t code = length == 1 ? lead : lead & (0x7F >> length);
        for (std::size_t k = 1; k < length; ++k)
            code = (code << 6) | (byte(i + k) & 0x3F);
        i += length;
        // Codes beyond 16 bits become a surrogate pair: 0x1F600 less 0x10000 is 0xF600, which
        // gives 0xD83D and 0xDE00.
        if (code >= 0x10000) {
            code -= 0x10000;
            text.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
            text.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
        } else {
            text.push_back(static_cast<char16_t>(code));
        }
    }
    return text;
}

// Stores the low width bytes of value, lowest first, whatever the machine's byte order or the
// alignment of at.
void PutLE(char* at, std::uint32_t value, int width)
{
    for (int i = 0; i < width; ++i)
        at[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// Walks from the highest byte down, so bytes 18 00 read as 0x18; width must not exceed 4.
std::uint32_t GetLE(const unsigned char* at, int width)
{
    std::uint32_t value = 0;
    for (int i = width - 1; i >= 0; --i)
        value = (value << 8) | at[i];
    return value;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TMOleDropTarget

TMOleDropTarget::TMOleDropTarget(TMOleDragDrop* ADragDrop)
    : FDragDrop(ADragDrop), FFormatEtc{CF_TEXT, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL}
{
    // Registering the same name again answers the same number, so each further drop target leaves
    // these globals unchanged.
    CF_URL = RegisterClipboardFormatA("UniformResourceLocator");
    CF_HTML = RegisterClipboardFormatA("HTML Format");
}

// Unbinds the control if one is still bound. When the component's destructor has already done so,
// the second call finds FDropControl empty and does nothing.
TMOleDropTarget::~TMOleDropTarget() { FDragDrop->ReleaseDropControl(); }

DWORD TMOleDropTarget::DefaultEffect() const
{
    return FDragDrop->FDropTypes.Empty() ? DROPEFFECT_NONE : DROPEFFECT_COPY;
}

HRESULT TMOleDropTarget::DragEnter(IDataObject* pDataObj, DWORD grfKeyState, POINTL pt, DWORD* pdwEffect)
{
    TMDropTypes types;
    HRESULT status = E_FAIL;
    if (!FDragDrop->FEnabledTarget)
        return status;
    *pdwEffect = DROPEFFECT_NONE;

    IEnumFORMATETC* formats = nullptr;
    if (SUCCEEDED(pDataObj->EnumFormatEtc(DATADIR_GET, &formats)) && formats) {
        FORMATETC fe;
        ULONG fetched = 0;
        while (formats->Next(1, &fe, &fetched) == S_OK && fetched == 1) {
            status = pDataObj->QueryGetData(&fe);
            if (Counts(fe, status))
                types << *DropTypeOf(fe.cfFormat);
        }
        formats->Release();
    }

    if (FDragDrop->FOnDragEnter) {
        // The handler works on a copy of the format. Its choice is kept only when it accepts the
        // drag, so a refusal or an exception leaves FFormatEtc as it was.
        FORMATETC local = FFormatEtc;
        // Exceptions must not cross the COM boundary into OLE; here and in the other callbacks
        // they become E_FAIL.
        try {
            FDragDrop->FOnDragEnter(FDragDrop, pDataObj, grfKeyState, pt, pdwEffect, local, types);
            if (*pdwEffect != DROPEFFECT_NONE)
                FFormatEtc = local;
        } catch (...) {
            status = E_FAIL;
        }
    } else if (!types.Empty()) {
        *pdwEffect = DROPEFFECT_COPY;
    }

    // Stored after the event, so during OnDragEnter DropTypes() still answers the previous drag's
    // set; the handler gets the new one as its argument.
    FDragDrop->FDropTypes = types;
    return status;
}

// The effect is preset on each call, so a handler that wants something other than copy or none
// must set it every time.
HRESULT TMOleDropTarget::DragOver(DWORD grfKeyState, POINTL pt, DWORD* pdwEffect)
{
    HRESULT status = S_OK;
    *pdwEffect = DefaultEffect();
    if (FDragDrop->FOnDragOver) {
        try {
            FDragDrop->FOnDragOver(FDragDrop, grfKeyState, pt, pdwEffect, FDragDrop->FDropTypes);
        } catch (...) {
            status = E_FAIL;
        }
    }
    return status;
}

// FDropTypes is left alone: it keeps the departed drag's set until the next DragEnter replaces it.
HRESULT TMOleDropTarget::DragLeave()
{
    HRESULT status = S_OK;
    if (FDragDrop->FOnDragLeave) {
        try {
            FDragDrop->FOnDragLeave(FDragDrop);
        } catch (...) {
            status = E_FAIL;
        }
    }
    return status;
}

HRESULT TMOleDropTarget::Drop(IDataObject* pDataObj, DWORD grfKeyState, POINTL pt, DWORD* pdwEffect)
{
    HRESULT status = S_OK;
    *pdwEffect = DefaultEffect();
    try {
        // OnDragDrop takes precedence and receives the format kept from DragEnter; OnSimpleDrop
        // runs only when no OnDragDrop handler is set and receives the drop types instead.
        if (FDragDrop->FOnDragDrop)
            FDragDrop->FOnDragDrop(FDragDrop, pDataObj, grfKeyState, pt, pdwEffect, FFormatEtc);
        else if (FDragDrop->FOnSimpleDrop)
            FDragDrop->FOnSimpleDrop(FDragDrop, pDataObj, grfKeyState, pt, pdwEffect, FDragDrop->FDropTypes);
    } catch (...) {
        status = E_FAIL;
    }
    return status;
}

// With Ansicode on, UTF-16 and HTML (decoded as UTF-8) are converted to the system code page.
// Otherwise the bytes up to the first zero are passed on unconverted. If the medium cannot be had,
// the answer is an empty string.
AnsiString TMOleDropTarget::ReadText(IDataObject* aDataObj, FORMATETC* fe)
{
    AnsiString text;
    const bool ansicode = FDragDrop->FAnsicode;
    ReadGlobal(aDataObj, fe, [&](const char* block, std::size_t size) {
        if (ansicode && fe->cfFormat == CF_UNICODETEXT)
            text = platform::WideToAnsi(WideOf(block, size));
        else if (ansicode && fe->cfFormat == CF_HTML)
            text = platform::WideToAnsi(DecodeUtf8(BytesOf(block, size)));
        else
            text = BytesOf(block, size);
    });
    return text;
}

WideString TMOleDropTarget::ReadWideText(IDataObject* aDataObj, FORMATETC* fe)
{
    WideString text;
    ReadGlobal(aDataObj, fe, [&](const char* block, std::size_t size) {
        if (fe->cfFormat == CF_UNICODETEXT)
            text = WideOf(block, size);
        else
            text = platform::AnsiToWide(BytesOf(block, size));
    });
    return text;
}

void TMOleDropTarget::ReadFileNames(IDataObject* aDataObj, FORMATETC* fe, TStrings* list)
{
    // ReadGlobal is not used here because DropFilePaths needs the memory handle, not a locked
    // pointer.
    STGMEDIUM medium{};
    if (FAILED(aDataObj->GetData(fe, &medium)))
        return;
    if (medium.tymed == TYMED_HGLOBAL) {
        try {
            for (std::string& name : platform::DropFilePaths(medium.hGlobal))
                list->push_back(std::move(name));
        } catch (...) {
            // A failure midway leaves no partial set of paths; names that were in the list
            // beforehand go as well.
            list->clear();
        }
    }
    ReleaseStgMedium(&medium);
}

QByteArray BmpFileOfDIB(const void* dib, std::size_t size)
{
    constexpr std::size_t kFileHeader = 14;
    constexpr std::uint32_t kInfoHeader = 40;

    // The info header is taken as 40 bytes whatever it says; a block too short for a field
    // reads that field as zero rather than past its end.
    const auto* info = static_cast<const unsigned char*>(dib);
    const std::uint32_t bitCount = size >= 16 ? GetLE(info + 14, 2) : 0;
    const std::uint32_t compression = size >= 20 ? GetLE(info + 16, 4) : 0;
    std::uint32_t headerSize = kInfoHeader;
    // Pixels start after the file header, the info header and the colours or masks. 8 bits give 14
    // + 40 + 4 * 256 = 1078; 24 bits uncompressed give 54; 32 bits with compression 3 give 14 + 40
    // + 12 = 66. A depth read as zero takes the first branch and counts one colour, giving 58.
    if (bitCount <= 8)
        headerSize = kInfoHeader + 4 * (1u << bitCount);
    else if (compression & 3)
        headerSize = kInfoHeader + 12;

    QByteArray file(static_cast<qsizetype>(size + kFileHeader), '\0');
    char* header = file.data();
    // Low byte first, 0x4D42 comes out as the letters BM that open a BMP file.
    PutLE(header + 0, 0x4D42, 2);
    PutLE(header + 2, static_cast<std::uint32_t>(size + kFileHeader), 4);
    PutLE(header + 6, 0, 2);
    PutLE(header + 8, 0, 2);
    PutLE(header + 10, headerSize + kFileHeader, 4);
    // With size 0 dib may be null, which memcpy does not allow; the result is then the bare
    // 14-byte header.
    if (size)
        std::memcpy(header + kFileHeader, dib, size);
    return file;
}

// ---------------------------------------------------------------------------------------------
// TMOleDragDrop

TMOleDragDrop::TMOleDragDrop(TComponent* AOwner) : QObject(AOwner)
{
    // The design-time test reads the owner's property now, so it must be set before the component
    // is created. Without a drop target, the text, wide text and file list readers and
    // ReadDropBytes answer false.
    if (!IsDesigning())
        FDropTarget = new TMOleDropTarget(this);
}

TMOleDragDrop::~TMOleDragDrop()
{
    // The control is unbound while the drop target still exists; deleting the target first would
    // reverse that order.
    ReleaseDropControl();
    delete FDropTarget;
}

bool TMOleDragDrop::IsDesigning() const
{
    const QObject* owner = parent();
    return owner && owner->property(DesigningProperty).toBool();
}

void TMOleDragDrop::SetEnabledTarget(bool Value)
{
    if (Value != FEnabledTarget)
        FEnabledTarget = Value;
}

void TMOleDragDrop::Loaded()
{
    QObject* owner = parent();
    // The FOwnerWatch test keeps a second Loaded from connecting twice. Qt emits destroyed before
    // it deletes the owner's children, so the component is still alive when the notification
    // arrives.
    if (owner && !FOwnerWatch)
        FOwnerWatch = connect(owner, &QObject::destroyed, this, [this, owner] { Notification(owner, opRemove); });
}

void TMOleDragDrop::Notification(TComponent* AComponent, TOperation Operation)
{
    // Removal of the control or of the owner ends the binding; any other component's removal is
    // ignored.
    if (FDropControl && Operation == opRemove && (AComponent == FDropControlObject || AComponent == parent()))
        ReleaseDropControl();
}

void TMOleDragDrop::ReleaseDropControl()
{
    // FReleaseControl is called untested, so whatever sets FDropControl must set it too.
    if (FDropControl)
        FReleaseControl(this);
}

// Compares formats only, without the medium and aspect tests DragEnter applies. The source's order
// decides: for dtBitmap, whichever of CF_DIB and CF_BITMAP is listed first wins. After a false
// answer fe may hold an unrelated entry.
bool TMOleDragDrop::GetDropData(IDataObject* aDataObj, TMDropType aType, FORMATETC* fe)
{
    IEnumFORMATETC* formats = nullptr;
    if (FAILED(aDataObj->EnumFormatEtc(DATADIR_GET, &formats)) || !formats)
        return false;
    bool found = false;
    ULONG fetched = 0;
    // found is tested before Next, so a match is not overwritten by the following entry.
    while (!found && formats->Next(1, fe, &fetched) == S_OK && fetched == 1)
        found = DropTypeOf(fe->cfFormat) == aType;
    formats->Release();
    return found;
}

// True means that an entry was found, not that its data could be read; a failed read still answers
// true, with text empty.
bool TMOleDragDrop::GetDropData(IDataObject* aDataObj, TMDropType aType, AnsiString& text)
{
    FORMATETC fe;
    if (!FDropTarget || !GetDropData(aDataObj, aType, &fe))
        return false;
    text = FDropTarget->ReadText(aDataObj, &fe);
    return true;
}

bool TMOleDragDrop::GetDropData(IDataObject* aDataObj, TMDropType aType, WideString& text)
{
    FORMATETC fe;
    if (!FDropTarget || !GetDropData(aDataObj, aType, &fe))
        return false;
    text = FDropTarget->ReadWideText(aDataObj, &fe);
    return true;
}

bool TMOleDragDrop::GetDropData(IDataObject* aDataObj, TMDropType aType, TStrings* list)
{
    FORMATETC fe;
    if (!FDropTarget || !GetDropData(aDataObj, aType, &fe))
        return false;
    FDropTarget->ReadFileNames(aDataObj, &fe, list);
    return true;
}

bool TMOleDragDrop::ReadDropBytes(IDataObject* aDataObj, TMDropType aType,
                                  const std::function<void(std::string_view)>& read)
{
    FORMATETC fe;
    if (!FDropTarget || !GetDropData(aDataObj, aType, &fe))
        return false;
    // Records whether ReadGlobal reached the reader. If it did not, the empty call below makes up
    // for it, so read runs exactly once for a found entry.
    bool given = false;
    ReadGlobal(aDataObj, &fe, [&](const char* block, std::size_t size) {
        given = true;
        read(BytesOf(block, size));
    });
    if (!given)
        read({});
    return true;
}
