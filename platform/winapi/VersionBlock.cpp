/*
 * Turns the bytes of a version block into a tree of nodes, or into nothing if one node in it is
 * malformed. Decoding is recursive: a node is cut to its own stated length, its key and value are
 * checked against that length, and what remains is read as children.
 */
#include "platform/winapi/VersionBlock.h"

#include <algorithm>
#include <cstring>

namespace platform {
namespace {

// Bounds the recursion, so that deeply nested input cannot use up the stack; the root has depth 0.
constexpr int kMaxDepth = 16;

std::size_t AlignUp4(std::size_t v) { return (v + 3) & ~std::size_t(3); }

std::uint16_t GetU16(std::span<const unsigned char> bytes, std::size_t at)
{
    std::uint16_t v;
    std::memcpy(&v, bytes.data() + at, 2);
    return v;
}

// bytes starts at a node and may run beyond it; the node's own length bounds it.
std::optional<VersionNode> DecodeNode(std::span<const unsigned char> bytes, int depth)
{
    if (depth > kMaxDepth || bytes.size() < 6)
        return std::nullopt;
    const std::size_t length = GetU16(bytes, 0), valueLength = GetU16(bytes, 2), type = GetU16(bytes, 4);
    // The 6 header bytes and the key's NUL make 7 the least length.
    if (length < 7 || length > bytes.size() || type > 1)
        return std::nullopt;
    bytes = bytes.first(length);

    auto keyEnd = std::find(bytes.begin() + 6, bytes.end(), 0);
    if (keyEnd == bytes.end())
        return std::nullopt;
    VersionNode node;
    node.key.assign(bytes.begin() + 6, keyEnd);
    node.text = type == 1;

    // With the key "Author", 6 + 6 + 1 = 13 is rounded up to 16, where the value starts.
    std::size_t pos = AlignUp4(static_cast<std::size_t>(keyEnd - bytes.begin()) + 1);
    // Testing pos first keeps length - pos from wrapping below zero.
    if (pos > length || valueLength > length - pos)
        return std::nullopt;
    node.value.assign(bytes.begin() + pos, bytes.begin() + pos + valueLength);
    // Code that strips the NUL takes size - 1, so an empty text value must not get through.
    if (node.text && (node.value.empty() || node.value.back() != 0))
        return std::nullopt;

    pos = AlignUp4(pos + valueLength);
    while (pos < length) {
        std::optional<VersionNode> child = DecodeNode(bytes.subspan(pos), depth + 1);
        if (!child)
            return std::nullopt;
        // The child's length was checked to be at least 7, so pos moves forward and the loop ends.
        pos = AlignUp4(pos + GetU16(bytes, pos));
        node.children.push_back(std::move(*child));
    }
    return node;
}

}  // namespace

std::optional<VersionNode> DecodeVersionBlock(std::span<const unsigned char> bytes)
{
    return DecodeNode(bytes, 0);
}

}  // namespace platform
