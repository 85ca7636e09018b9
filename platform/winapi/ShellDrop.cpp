#include "platform/winapi/ShellDrop.h"

#include "platform/winapi/CodePage.h"
#include "platform/winapi/GlobalMemory.h"

#include <cstdint>
#include <cstring>
#include <optional>

namespace {

// Reads the paths of a locked DROPFILES block one after the other, as 8-bit text; the list
// stops at its empty entry or at the end of the block, whichever comes first.
class PathReader {
public:
    PathReader(const unsigned char* block, std::size_t size, std::size_t offset)
        : block_(block), size_(size), offset_(offset)
    {
        if (size >= sizeof(DROPFILES)) {
            DROPFILES header;
            std::memcpy(&header, block, sizeof header);
            wide_ = header.fWide;
            if (offset_ == 0)
                offset_ = header.pFiles;
        } else {
            offset_ = size;
        }
    }

    std::size_t Offset() const { return offset_; }

    // The next path, or nothing at the end of the list.
    std::optional<std::string> Next()
    {
        if (offset_ >= size_)
            return std::nullopt;
        const unsigned char* p = block_ + offset_;
        const unsigned char* end = block_ + size_;
        if (wide_) {
            std::u16string path;
            while (end - p >= 2) {
                const auto c = static_cast<char16_t>(p[0] | (p[1] << 8));
                p += 2;
                if (c == 0)
                    break;
                path.push_back(c);
            }
            offset_ = path.empty() ? size_ : static_cast<std::size_t>(p - block_);
            if (path.empty())
                return std::nullopt;
            return platform::WideToAnsi(path);
        }
        const void* nul = std::memchr(p, 0, static_cast<std::size_t>(end - p));
        const unsigned char* stop = nul ? static_cast<const unsigned char*>(nul) : end;
        if (stop == p) {
            offset_ = size_;
            return std::nullopt;
        }
        offset_ = static_cast<std::size_t>((stop == end ? end : stop + 1) - block_);
        return std::string(reinterpret_cast<const char*>(p), static_cast<std::size_t>(stop - p));
    }

private:
    const unsigned char* block_;
    std::size_t size_;
    std::size_t offset_;
    bool wide_ = false;
};

// Callers walk a list in order (its count, then path 0, 1, 2, ..., each perhaps asked for its
// length first); remembering where the last path asked for starts keeps that walk linear in
// the size of the block instead of quadratic.
struct Cursor {
    std::uint64_t serial = 0;
    UINT index = 0;
    std::size_t offset = 0;
};
thread_local Cursor cursor;

std::optional<std::string> PathAt(HDROP drop, const unsigned char* block, UINT iFile)
{
    const std::uint64_t serial = platform::GlobalSerial(drop);
    const bool resume = cursor.serial == serial && cursor.index <= iFile && cursor.offset > 0;
    PathReader reader(block, GlobalSize(drop), resume ? cursor.offset : 0);
    std::optional<std::string> path;
    std::size_t start = 0;
    for (UINT index = resume ? cursor.index : 0; index <= iFile; ++index) {
        start = reader.Offset();
        if (!(path = reader.Next()))
            break;
    }
    if (path)
        cursor = Cursor{serial, iFile, start};
    return path;
}

UINT CountOf(const unsigned char* block, std::size_t size)
{
    PathReader reader(block, size, 0);
    UINT count = 0;
    while (reader.Next())
        ++count;
    return count;
}

}  // namespace

UINT DragQueryFileA(HDROP drop, UINT iFile, char* buffer, UINT cch)
{
    auto* block = static_cast<const unsigned char*>(GlobalLock(drop));
    if (!block)
        return 0;
    if (iFile == 0xFFFFFFFF) {
        const UINT count = CountOf(block, GlobalSize(drop));
        GlobalUnlock(drop);
        return count;
    }
    const std::optional<std::string> path = PathAt(drop, block, iFile);
    GlobalUnlock(drop);
    if (!path)
        return 0;
    if (!buffer)
        return static_cast<UINT>(path->size());
    if (cch == 0)
        return 0;
    const std::size_t length = platform::AnsiFittingLength(*path, cch - 1);
    std::memcpy(buffer, path->data(), length);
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
    block.append(wide ? 2 : 1, '\0');
    return block;
}

HGLOBAL CreateDropFiles(const std::vector<std::string>& paths, bool wide)
{
    return GlobalFromBytes(DropFilesBytes(paths, wide));
}

std::vector<std::string> DropFilePaths(HDROP drop)
{
    std::vector<std::string> paths;
    const UINT count = DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        std::string path(DragQueryFileA(drop, i, nullptr, 0), '\0');
        if (!path.empty() && DragQueryFileA(drop, i, path.data(), static_cast<UINT>(path.size() + 1)) > 0)
            paths.push_back(std::move(path));
    }
    return paths;
}

}  // namespace platform
