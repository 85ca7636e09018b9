// The "HTML Format" block a drag hands over: its header, offsets and document, read by the HTML
// step under a UTF-8 and a GBK system code page; and the block the drag adapter builds from
// dragged HTML, which the step must always read, giving back the whole document the block holds
// (from StartHTML up to the NUL) with its line breaks as CR LF.
#include <cstdio>
#include <cstdlib>

#include "FuzzInput.h"
#include "app/saving/HtmlClipDocument.h"
#include "platform/winapi/ClipboardBlocks.h"
#include "platform/winapi/CodePage.h"
#include "platform/posix/Exception.h"

namespace {

// Every line of text followed by CR LF, whichever break it had.
std::string CrLfLines(const std::string& text)
{
    std::string lines;
    bool open = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            lines += "\r\n";
            open = false;
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            lines += text[i];
            open = true;
        }
    }
    if (open)
        lines += "\r\n";
    return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string block = InputText(data, size);
    for (const char* cp : {"UTF-8", "GBK"}) {
        platform::SetSystemCodePage(cp);
        try {
            ParseHtmlClipData(block);
        } catch (const platform::Exception&) {
        }
    }
    platform::SetSystemCodePage("UTF-8");
    const std::string built = platform::HtmlFormatBlock(platform::DecodeMimeText(QByteArray(block.data(), static_cast<qsizetype>(block.size()))));
    HtmlClipDocument read;
    try {
        read = ParseHtmlClipData(built);
    } catch (const platform::Exception&) {
        std::abort();  // the adapter's own header must always read
    }
    const std::size_t at = built.find("\r\nStartHTML:");
    unsigned long start = 0;
    if (at == std::string::npos || std::sscanf(built.c_str() + at, "\r\nStartHTML:%lu", &start) != 1 || start > built.size())
        std::abort();
    const std::size_t end = built.find('\0', start);
    if (read.Document != CrLfLines(built.substr(start, end == std::string::npos ? std::string::npos : end - start)))
        std::abort();
    return 0;
}
