/*
 * Reads the version block from an executable's ELF section and looks up values in it. Loading
 * decodes the section into a tree, converts its texts to the system code page and encodes the tree
 * again, so callers receive a flat block in the same layout. Both the size query and the copy do
 * this whole load afresh and keep nothing between calls. Lookups then walk the flat block in the
 * caller's memory, without decoding it again.
 */
#include "platform/winapi/VersionInfo.h"

#include <strings.h>

#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/winapi/CodePage.h"
#include "platform/posix/ElfSection.h"
#include "platform/winapi/VersionBlock.h"

namespace {

// Node lengths are 16-bit, so no well-formed block is larger.
constexpr std::size_t kMaxBlockSize = 0xFFFF;

// Converts the whole subtree in place. The NUL is left out of the conversion and put back after
// it; size() - 1 cannot wrap, because decoding refuses a text value without its NUL.
void TextsToSystemCodePage(platform::VersionNode& node)
{
    if (node.text) {
        std::string_view utf8(reinterpret_cast<const char*>(node.value.data()), node.value.size() - 1);
        std::string ansi = platform::Utf8ToAnsi(utf8);
        node.value.assign(ansi.begin(), ansi.end());
        node.value.push_back(0);
    }
    for (platform::VersionNode& child : node.children)
        TextsToSystemCodePage(child);
}

// The file's block as the caller receives it: texts converted, laid out anew.
std::optional<std::vector<unsigned char>> LoadBlock(const char* fileName)
{
    if (!fileName)
        return std::nullopt;
    auto section = platform::ReadElfSection(fileName, platform::kVersionSection, kMaxBlockSize);
    if (!section)
        return std::nullopt;
    std::optional<platform::VersionNode> root = platform::DecodeVersionBlock(*section);
    if (!root)
        return std::nullopt;
    TextsToSystemCodePage(*root);
    // Conversion can change the length of texts, and with it every enclosing node's length and
    // padding. The encoder therefore computes them anew, and throws if a node no longer fits its
    // 16-bit length.
    try {
        return platform::EncodeVersionBlock(*root);
    } catch (const std::length_error&) {
        return std::nullopt;
    }
}

std::uint16_t NodeU16(const unsigned char* node, int at)
{
    std::uint16_t v;
    std::memcpy(&v, node + at, 2);
    return v;
}

std::size_t AlignUp4(std::size_t v) { return (v + 3) & ~std::size_t(3); }

const char* NodeKey(const unsigned char* node) { return reinterpret_cast<const char*>(node + 6); }

// Header, key and NUL, rounded up to 4: for "VS_VERSION_INFO" 6 + 15 + 1 = 22 gives 24. The root's
// 52-byte fixed value then ends at 76, where its first child starts.
std::size_t ValueOffset(const unsigned char* node) { return AlignUp4(6 + std::strlen(NodeKey(node)) + 1); }

// The child of node whose key matches, ignoring case.
const unsigned char* FindChild(const unsigned char* node, std::string_view key)
{
    const std::size_t length = NodeU16(node, 0);
    std::size_t pos = AlignUp4(ValueOffset(node) + NodeU16(node, 2));
    while (pos < length) {
        const unsigned char* child = node + pos;
        const char* childKey = NodeKey(child);
        // The key is a slice of the caller's path with no NUL of its own, so the lengths are
        // compared first and strncasecmp is held to that length.
        if (std::strlen(childKey) == key.size() && strncasecmp(childKey, key.data(), key.size()) == 0)
            return child;
        pos = AlignUp4(pos + NodeU16(child, 0));
    }
    return nullptr;
}

}  // namespace

DWORD GetFileVersionInfoSizeA(const char* fileName, DWORD* handle)
{
    if (handle)
        *handle = 0;
    auto block = LoadBlock(fileName);
    return block ? static_cast<DWORD>(block->size()) : 0;
}

BOOL GetFileVersionInfoA(const char* fileName, DWORD /*handle*/, DWORD len, void* data)
{
    auto block = LoadBlock(fileName);
    // A buffer that is too small gets nothing, not a cut block.
    if (!block || !data || block->size() > len)
        return FALSE;
    std::memcpy(data, block->data(), block->size());
    return TRUE;
}

// block is what GetFileVersionInfoA delivered, so its layout has been checked.
BOOL VerQueryValueA(const void* block, const char* subBlock, void** buffer, UINT* len)
{
    if (!block || !subBlock || !buffer || !len)
        return FALSE;
    const unsigned char* node = static_cast<const unsigned char*>(block);
    std::string_view path(subBlock);
    // Each round takes one name off the path and goes down one level: "\\VarFileInfo\\Translation"
    // visits VarFileInfo, then Translation. Repeated backslashes count as one, and a path of
    // backslashes alone, or an empty one, stays at the root.
    while (node && !path.empty()) {
        std::size_t start = path.find_first_not_of('\\');
        if (start == std::string_view::npos)
            break;
        path.remove_prefix(start);
        std::size_t end = path.find('\\');
        node = FindChild(node, path.substr(0, end));
        path.remove_prefix(end == std::string_view::npos ? path.size() : end);
    }
    // A node that exists but has no value, such as StringFileInfo, is answered like a missing one.
    if (!node || NodeU16(node, 2) == 0)
        return FALSE;
    *buffer = const_cast<unsigned char*>(node + ValueOffset(node));
    *len = NodeU16(node, 2);
    return TRUE;
}
