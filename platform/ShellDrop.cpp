/*
 * Builds and reads DROPFILES blocks: a header, then null-terminated paths, then one empty entry
 * that ends the list. DragQueryFileA parses the whole block again on each call and answers from
 * that copy, so it keeps no state between calls. Paths are 8-bit text on the caller's side
 * whichever width the block uses.
 */
#include "platform/ShellDrop.h"

#include "platform/CodePage.h"
#include "platform/GlobalMemory.h"

#include <cstring>

namespace {

// The paths of a locked DROPFILES block, as 8-bit text; the list stops at its empty entry
// or at the end of the block, whichever comes first.
std::vector<std::string> PathsOf(const unsigned char* block, std::size_t size)
{
    std::vector<std::string> paths;
    if (size < sizeof(DROPFILES))
        return paths;
    DROPFILES header;
    std::memcpy(&header, block, sizeof header);
    // pFiles counts bytes from the start of the block, so an offset at or past the end leaves no
    // list to read.
    if (header.pFiles >= size)
        return paths;
    const unsigned char* p = block + header.pFiles;
    const unsigned char* end = block + size;
    if (header.fWide) {
        while (end - p >= 2) {
            std::u16string path;
            while (end - p >= 2) {
                // Built from single bytes, low byte first, so the list may start at an odd
                // address: 41 00 gives 0x0041.
                char16_t c = static_cast<char16_t>(p[0] | (p[1] << 8));
                p += 2;
                if (c == 0)
                    break;
                path.push_back(c);
            }
            if (path.empty())
                break;
            paths.push_back(platform::WideToAnsi(path));
        }
    } else {
        while (p < end) {
            const void* nul = std::memchr(p, 0, end - p);
            const unsigned char* stop = nul ? static_cast<const unsigned char*>(nul) : end;
            if (stop == p)
                break;
            paths.emplace_back(reinterpret_cast<const char*>(p), stop - p);
            // A last path without its null is still kept, and the walk then ends.
            p = stop == end ? end : stop + 1;
        }
    }
    return paths;
}

// The longest head of text that fits in limit bytes without splitting a double-byte character.
std::size_t FittingLength(const std::string& text, std::size_t limit)
{
    // Advances by whole characters: two double-byte characters with a limit of 3 give 2, since the
    // second would end at 4.
    std::size_t length = 0;
    while (length < text.size()) {
        std::size_t next = length + platform::AnsiCharLength(text, length);
        if (next > limit)
            break;
        length = next;
    }
    return length;
}

}  // namespace

UINT DragQueryFileA(HDROP drop, UINT iFile, char* buffer, UINT cch)
{
    auto* block = static_cast<const unsigned char*>(GlobalLock(drop));
    if (!block)
        return 0;
    std::vector<std::string> paths = PathsOf(block, GlobalSize(drop));
    GlobalUnlock(drop);

    // This index asks for the number of paths instead of a path.
    if (iFile == 0xFFFFFFFF)
        return static_cast<UINT>(paths.size());
    if (iFile >= paths.size())
        return 0;
    const std::string& path = paths[iFile];
    // The length leaves out the terminator, so a caller sizing a buffer from it must add one.
    if (!buffer)
        return static_cast<UINT>(path.size());
    if (cch == 0)
        return 0;
    // cch includes the terminator, so a cch of 1 stores an empty string and returns 0.
    std::size_t length = FittingLength(path, cch - 1);
    std::memcpy(buffer, path.data(), length);
    buffer[length] = '\0';
    return static_cast<UINT>(length);
}

namespace platform {

std::string DropFilesBytes(const std::vector<std::string>& paths, bool wide)
{
    DROPFILES header{};
    header.pFiles = sizeof(DROPFILES);
    header.fWide = wide ? TRUE : FALSE;
    std::string block(reinterpret_cast<const char*>(&header), sizeof header);
    for (const std::string& path : paths) {
        if (wide) {
            block += Utf16LeBytes(AnsiToWide(path));
            block.append(2, '\0');
        } else {
            block += path;
            block.push_back('\0');
        }
    }
    // The closing empty entry is one character wide. Narrow "/a" and "/b" take 3 + 3 + 1 = 7 bytes
    // after the header, and an empty list is this terminator alone.
    block.append(wide ? 2 : 1, '\0');
    return block;
}

HGLOBAL CreateDropFiles(const std::vector<std::string>& paths, bool wide)
{
    return GlobalFromBytes(DropFilesBytes(paths, wide));
}

}  // namespace platform
