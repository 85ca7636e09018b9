// What an X11 drag carries, presented as a data object: a URI list (file and web addresses),
// _NETSCAPE_URL, text/x-moz-url, plain text and HTML in UTF-8 or UTF-16 with or without a
// mark, and a picture. Every format listed is fetched, as a drop fetches it.
#include <QGuiApplication>
#include <QMimeData>

#include <cstdlib>

#include "FuzzInput.h"
#include "platform/winapi/ComTypes.h"
#include "platform/winapi/GlobalMemory.h"
#include "platform/x11/MimeDataObject.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const char* const kFormats[] = {"text/uri-list", "_NETSCAPE_URL", "text/x-moz-url", "text/plain",
                                           "text/plain;charset=utf-8", "text/html", "image/png"};
    constexpr std::size_t kCount = sizeof kFormats / sizeof kFormats[0];
    if (size == 0)
        return 0;
    // The first byte picks which formats the drag offers; the rest are their payloads in order.
    const unsigned offered = data[0];
    const std::vector<std::string> parts = InputParts(data + 1, size - 1, kCount);
    QMimeData drag;
    for (std::size_t i = 0; i < kCount; ++i)
        if (offered & (1u << i))
            drag.setData(QString::fromLatin1(kFormats[i]), QByteArray(parts[i].data(), static_cast<qsizetype>(parts[i].size())));

    platform::MimeDataObject* object = platform::MimeDataObject::Create(drag);
    IEnumFORMATETC* formats = nullptr;
    if (SUCCEEDED(object->EnumFormatEtc(DATADIR_GET, &formats)) && formats) {
        FORMATETC fe;
        ULONG fetched = 0;
        while (formats->Next(1, &fe, &fetched) == S_OK && fetched == 1) {
            STGMEDIUM medium{};
            if (SUCCEEDED(object->GetData(&fe, &medium))) {
                GlobalSize(medium.hGlobal);
                ReleaseStgMedium(&medium);
            }
        }
        formats->Release();
    }
    object->Release();
    return 0;
}
