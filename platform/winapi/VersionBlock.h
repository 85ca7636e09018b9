#pragma once
// The version block: a tree of keyed nodes laid out like a version resource (16-bit lengths,
// 4-byte alignment, host byte order) with 8-bit keys. Each node is:
//   u16 length (through its last child), u16 value length in bytes, u16 type (1 = text),
//   key and NUL, padding to 4, value, then each child after padding to 4.
// The build encodes it at compile time (cmake/VersionBlock.cpp.in); its texts are UTF-8 there.
#include <array>
#include <bit>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/winapi/VersionInfo.h"

namespace platform {

inline constexpr char kVersionSection[] = ".dropbasket.version";

struct VersionNode {
    std::string key;
    bool text = false;
    std::vector<unsigned char> value;  // a text value ends with its NUL
    std::vector<VersionNode> children;
};

// What the build writes into an executable's block.
struct VersionBlockContent {
    std::uint16_t major = 0, minor = 0, release = 0, build = 0;
    std::string_view productName, companyName, author;
};

inline constexpr std::uint16_t kLangChineseSimplified = 0x0804;
inline constexpr std::uint16_t kCodePageGbk = 0x03A8;

constexpr VersionNode TextNode(std::string_view key, std::string_view text)
{
    VersionNode n{std::string(key), true, {}, {}};
    n.value.assign(text.begin(), text.end());
    n.value.push_back(0);
    return n;
}

constexpr VersionNode MakeVersionTree(const VersionBlockContent& c)
{
    VS_FIXEDFILEINFO fixed{};
    fixed.dwSignature = VS_FFI_SIGNATURE;
    fixed.dwStrucVersion = VS_FFI_STRUCVERSION;
    fixed.dwFileVersionMS = fixed.dwProductVersionMS = DWORD(c.major) << 16 | c.minor;
    fixed.dwFileVersionLS = fixed.dwProductVersionLS = DWORD(c.release) << 16 | c.build;
    fixed.dwFileType = VFT_APP;
    auto fixedBytes = std::bit_cast<std::array<unsigned char, sizeof(VS_FIXEDFILEINFO)>>(fixed);

    VersionNode root{"VS_VERSION_INFO", false, {fixedBytes.begin(), fixedBytes.end()}, {}};

    VersionNode table{"080403A8", false, {}, {}};
    table.children.push_back(TextNode("ProductName", c.productName));
    table.children.push_back(TextNode("CompanyName", c.companyName));
    table.children.push_back(TextNode("Author", c.author));
    VersionNode strings{"StringFileInfo", false, {}, {}};
    strings.children.push_back(std::move(table));
    root.children.push_back(std::move(strings));

    auto translation = std::bit_cast<std::array<unsigned char, 4>>(
        std::array<std::uint16_t, 2>{kLangChineseSimplified, kCodePageGbk});
    VersionNode vars{"VarFileInfo", false, {}, {}};
    vars.children.push_back(VersionNode{"Translation", false, {translation.begin(), translation.end()}, {}});
    root.children.push_back(std::move(vars));
    return root;
}

namespace detail {

constexpr void PadTo4(std::vector<unsigned char>& out)
{
    while (out.size() % 4 != 0)
        out.push_back(0);
}

// Element-wise, which also keeps g++ 12 from a false -Warray-bounds on range insert.
template <typename Range>
constexpr void AppendBytes(std::vector<unsigned char>& out, const Range& bytes)
{
    for (auto b : bytes)
        out.push_back(static_cast<unsigned char>(b));
}

constexpr void PutU16(std::vector<unsigned char>& out, std::size_t at, std::size_t v)
{
    if (v > 0xFFFF)
        throw std::length_error("version block node longer than 65535 bytes");
    auto bytes = std::bit_cast<std::array<unsigned char, 2>>(static_cast<std::uint16_t>(v));
    out[at] = bytes[0];
    out[at + 1] = bytes[1];
}

// Nodes start 4-aligned, so alignment inside a node equals alignment in the block.
constexpr std::vector<unsigned char> EncodeNode(const VersionNode& n)
{
    std::vector<unsigned char> out(6, 0);
    PutU16(out, 2, n.value.size());
    PutU16(out, 4, n.text ? 1 : 0);
    AppendBytes(out, n.key);
    out.push_back(0);
    PadTo4(out);
    AppendBytes(out, n.value);
    for (const VersionNode& child : n.children) {
        PadTo4(out);
        AppendBytes(out, EncodeNode(child));
    }
    PutU16(out, 0, out.size());
    return out;
}

}  // namespace detail

constexpr std::vector<unsigned char> EncodeVersionBlock(const VersionNode& root)
{
    return detail::EncodeNode(root);
}

// The tree of a block; nullopt when the bytes are not a well-formed block.
std::optional<VersionNode> DecodeVersionBlock(std::span<const unsigned char> bytes);

}  // namespace platform
