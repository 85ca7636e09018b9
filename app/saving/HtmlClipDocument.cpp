#include "app/saving/HtmlClipDocument.h"

#include <strings.h>

#include <charconv>
#include <cmath>

#include <QCoreApplication>

#include "app/saving/CopyControl.h"
#include "app/saving/HtmlNamePatterns.h"
#include "app/saving/Mpluginscomm.h"
#include "app/saving/TextLines.h"
#include "platform/winapi/CodePage.h"
#include "platform/posix/Exception.h"
#include "platform/winapi/MessageBox.h"
#include "platform/posix/Numbers.h"
#include "platform/posix/Utf8.h"
#include "platform/winapi/QtAnsi.h"

namespace {

std::string_view TrimSpaces(std::string_view s)
{
    while (!s.empty() && s.front() == ' ')
        s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    return s;
}

double ReadFloat(const std::string& value)
{
    std::string_view s = TrimSpaces(value);
    if (!s.empty() && s.front() == '+')
        s.remove_prefix(1);
    double v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v))
        throw platform::Exception("'" + value + "' is not a valid floating point value");
    return v;
}

long long ReadInteger(const std::string& value)
{
    int v = 0;
    if (!platform::TryStrToInt(value, v))
        throw platform::Exception("'" + value + "' is not a valid integer value");
    return v;
}

// Offsets of both ends, moved one byte earlier unless the version counts them from 0.
struct Span {
    long long start;
    long long end;
};

Span ReadSpan(std::string_view data, const char* startPattern, const char* endPattern, bool fromZero)
{
    long long s = ReadInteger(GetRegexCapture(data, startPattern));
    long long e = ReadInteger(GetRegexCapture(data, endPattern));
    if (fromZero) {
        ++s;
        ++e;
    }
    return {s, e};
}

// The part starting at s (counted from 1) that is e - s bytes long, cut to the data.
std::string_view Cut(std::string_view data, Span span)
{
    long long n = span.end - span.start;
    long long from = span.start < 1 ? 0 : span.start - 1;
    if (n <= 0 || from >= static_cast<long long>(data.size()))
        return {};
    return data.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(n));
}

// Calls out with the part in pieces: each bad UTF-8 byte as "?", and, when crLf is set, the
// part's lines as ForEachCrLfPiece gives them. One pass; runs of good bytes are never copied.
template <typename Out>
void ForEachMarkedPiece(std::string_view part, bool crLf, Out&& out)
{
    const std::size_t n = part.size();
    std::size_t run = 0;  // start of the good bytes not yet handed out
    bool lineOpen = false;
    std::size_t i = 0;
    while (i < n) {
        const auto c = static_cast<unsigned char>(part[i]);
        if (c < 0x80 && (!crLf || (c != '\r' && c != '\n'))) {
            ++i;
            lineOpen = true;
            continue;
        }
        if (c >= 0x80) {
            lineOpen = true;
            if (std::size_t length = platform::Utf8SequenceLength(part, i)) {
                i += length;
                continue;
            }
            out(part.substr(run, i - run));
            out(std::string_view("?", 1));
            run = ++i;
            continue;
        }
        out(part.substr(run, i - run));
        out(std::string_view("\r\n", 2));
        lineOpen = false;
        i += c == '\r' && i + 1 < n && part[i + 1] == '\n' ? 2 : 1;
        run = i;
    }
    if (run < n)
        out(part.substr(run));
    if (crLf && lineOpen)
        out(std::string_view("\r\n", 2));
}

// Broken UTF-8 marks each bad byte with "?" instead of losing the whole part.
std::string MarkedUtf8(std::string_view part)
{
    std::string out;
    out.reserve(part.size());
    ForEachMarkedPiece(part, false, [&out](std::string_view piece) { out.append(piece); });
    return out;
}

bool SystemCodePageIsUtf8() { return strcasecmp(platform::SystemCodePage().c_str(), "UTF-8") == 0; }

std::string Utf8PartToAnsi(std::string_view part)
{
    if (!SystemCodePageIsUtf8())
        return platform::WideToAnsi(platform::AnsiToWide(part, "UTF-8"));
    return MarkedUtf8(part);
}

// A UTF-8 system code page needs no conversion: the document is written from the data as it
// stands, and names are searched in it before marking. Both give what a converted copy would:
// marking keeps every byte's place and every ASCII byte, and the patterns are ASCII.
struct ClipParts {
    std::string_view document;
    std::string_view fragment;
};

ClipParts ReadClipParts(std::string_view data)
{
    const double version = ReadFloat(GetRegexCapture(data, "^Version:([^\r]*)$"));
    const bool fromZero = std::trunc(version * 10) == 10;
    const std::string_view raw = TextUpToNul(data);
    ClipParts parts;
    parts.document = Cut(raw, ReadSpan(data, "^StartHTML:([^\r]*)$", "^EndHTML:([^\r]*)$", fromZero));
    parts.fragment = Cut(raw, ReadSpan(data, "^StartFragment:([^\r]*)$", "^EndFragment:([^\r]*)$", fromZero));
    return parts;
}

// The title, or the selection's first words, or a picture's name.
template <typename ToName>
std::string DocumentName(std::string title, std::string_view selection, ToName toName)
{
    std::string name = std::move(title);
    if (name.empty())
        name = toName(FirstTextBetweenTags(selection));
    if (name.empty()) {
        name = toName(CapturePictureAfterSlash(selection));
        if (name.empty())
            name = toName(CapturePictureSource(selection));
        if (!name.empty())
            name = StripExtension(name);
    }
    if (name.empty())
        name = platform::Ansi("未命名");
    return name;
}

// The title as it reads in the written document: marked, its line breaks as CR LF.
std::string TitleOf(std::string_view document)
{
    const std::string capture = CaptureTitle(document);
    std::string title;
    ForEachMarkedPiece(capture, true, [&title](std::string_view piece) { title.append(piece); });
    // The capture ends before "</title", so the line it ends in goes on.
    if (!capture.empty() && capture.back() != '\r' && capture.back() != '\n')
        title.resize(title.size() - 2);
    return title;
}

HtmlClipDocument ParseConverted(const ClipParts& parts)
{
    HtmlClipDocument result;
    result.Document = CrLfLines(Utf8PartToAnsi(parts.document));
    const std::string selection = Utf8PartToAnsi(parts.fragment);
    result.Name = DocumentName(CaptureTitle(result.Document), selection, [](std::string s) { return s; });
    return result;
}

}  // namespace

HtmlClipDocument ParseHtmlClipData(const std::string& data)
{
    const ClipParts parts = ReadClipParts(data);
    if (!SystemCodePageIsUtf8())
        return ParseConverted(parts);
    HtmlClipDocument result;
    result.Document.reserve(parts.document.size() + parts.document.size() / 16 + 2);
    ForEachMarkedPiece(parts.document, true, [&result](std::string_view piece) { result.Document.append(piece); });
    result.Name = DocumentName(TitleOf(parts.document), parts.fragment, MarkedUtf8);
    return result;
}

bool SaveHtmlClipDocument(IDataObject* aDataObj, TMOleDragDrop& modd, const std::string& folder,
                          const FileSavedEvent& onFileSaved)
{
    try {
        std::string path;
        // Read raw, whatever the component's Ansicode says, from the drop's own block.
        const auto write = [&folder, &path](std::string_view data) {
            const ClipParts parts = ReadClipParts(data);
            if (SystemCodePageIsUtf8()) {
                const std::string name = DocumentName(TitleOf(parts.document), parts.fragment, MarkedUtf8);
                path = WriteNewFile(folder + "/" + VisibleFileName(GetValidFileName(name)) + ".htm", [&parts](const ByteSink& sink) {
                    CancelPoint cancel;
                    ForEachMarkedPiece(parts.document, true, [&](std::string_view piece) {
                        cancel.Passed(piece.size());
                        sink(piece);
                    });
                });
            } else {
                const HtmlClipDocument parsed = ParseConverted(parts);
                StopIfCancelled();
                path = WriteNewFile(folder + "/" + VisibleFileName(GetValidFileName(parsed.Name)) + ".htm", parsed.Document);
            }
        };
        if (!modd.ReadDropBytes(aDataObj, dtHTML, write))
            write({});
        if (onFileSaved)
            onFileSaved(path);
        return true;
    } catch (const platform::Exception& e) {
        const std::string caption =
            platform::AnsiFromQString(QCoreApplication::translate("HtmlClipDocument", "错误"));
        MessageBoxA(nullptr, e.what(), caption.c_str(), MB_OK | MB_ICONERROR);
        return false;
    }
}
