// The "HTML Format" block a drag hands over: its header, offsets and document, read by the HTML
// step under a UTF-8 and a GBK system code page; and the block the drag adapter builds from
// dragged HTML, which the step must read back with the document it was given.
#include <cstdlib>

#include "FuzzInput.h"
#include "app/saving/HtmlClipDocument.h"
#include "platform/ClipboardBlocks.h"
#include "platform/CodePage.h"
#include "platform/Exception.h"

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
    try {
        ParseHtmlClipData(built);
    } catch (const platform::Exception&) {
        std::abort();  // the adapter's own header must always read
    }
    return 0;
}
