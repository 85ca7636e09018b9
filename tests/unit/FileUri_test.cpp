/*
 * Checks the translation between file URIs and local paths in both directions, for single URIs and
 * for whole lists. Paths are treated as plain bytes, so names that are not valid UTF-8 must
 * survive decoding and encoding unchanged. A URI that names no local file decodes to nothing, and
 * in a list such a line is passed over while the others keep their order.
 */
#include "platform/x11/FileUri.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

using platform::LocalFilePath;
using platform::LocalFilePaths;

namespace {

// Widens each character to a low byte followed by a zero byte, which is right for ASCII input
// only.
std::string Utf16Le(const std::string& ascii)
{
    std::string bytes;
    for (char c : ascii) {
        bytes.push_back(c);
        bytes.push_back('\0');
    }
    return bytes;
}

struct UriCase {
    const char* name;
    std::string uri;
    // Empty where the URI must be refused: another host, another scheme, a path that is missing or
    // not absolute, or an escaped NUL, which no path can contain.
    std::optional<std::string> path;
};

class FileUri : public ::testing::TestWithParam<UriCase> {};

TEST_P(FileUri, DecodesEscapesStraightIntoTheFileSystemsBytes)
{
    EXPECT_EQ(LocalFilePath(GetParam().uri), GetParam().path);
}

INSTANTIATE_TEST_SUITE_P(
    Uris, FileUri,
    ::testing::Values(
        UriCase{"Utf8Name", "file:///tmp/%E6%8A%A5%E5%91%8A%20%C3%A9.txt", "/tmp/\xE6\x8A\xA5\xE5\x91\x8A \xC3\xA9.txt"},
        UriCase{"GbkBytes", "file:///tmp/%B1%A8%B8%E6.txt", "/tmp/\xB1\xA8\xB8\xE6.txt"},
        UriCase{"InvalidUtf8", "file:///tmp/bad%FF%FE%80.txt", "/tmp/bad\xFF\xFE\x80.txt"},
        UriCase{"RawBytesStayAsTheyAre", "file:///tmp/\xE4\xB8\xAD x", "/tmp/\xE4\xB8\xAD x"},
        UriCase{"LowerCaseEscapesAndScheme", "FILE:///a%2fb%3f", "/a/b?"},
        UriCase{"BrokenEscapesAreLiteral", "file:///a%zz%4", "/a%zz%4"},
        UriCase{"Localhost", "file://localhost/etc/hosts", "/etc/hosts"},
        UriCase{"NoAuthority", "file:/etc/hosts", "/etc/hosts"},
        UriCase{"QueryAndFragmentAreNoPart", "file:///a/b?c#d", "/a/b"},
        UriCase{"OtherHost", "file://elsewhere.example/etc/hosts", std::nullopt},
        UriCase{"EscapedNul", "file:///a%00b", std::nullopt},
        UriCase{"NotAbsolute", "file:a/b", std::nullopt},
        UriCase{"WebUrl", "http://example.com/a", std::nullopt},
        UriCase{"HostWithoutPath", "file://localhost", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

struct PathCase {
    const char* name;
    std::string path;
    std::string uri;
};

class FileUriOfPath : public ::testing::TestWithParam<PathCase> {};

TEST_P(FileUriOfPath, EncodesTheBytesAndReadsBackToThem)
{
    EXPECT_EQ(platform::FileUriOf(GetParam().path), GetParam().uri);
    // The round trip shows that what the encoder writes is read back to the same bytes, including
    // the 0xE9 that is not valid UTF-8 by itself.
    EXPECT_EQ(LocalFilePath(platform::FileUriOf(GetParam().path)), GetParam().path);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, FileUriOfPath,
    ::testing::Values(PathCase{"Latin1Byte", "/tmp/caf\xe9/m.txt", "file:///tmp/caf%E9/m.txt"},
                      PathCase{"Utf8", "/tmp/caf\xc3\xa9", "file:///tmp/caf%C3%A9"},
                      PathCase{"Reserved", "/a b/%#?;=&+", "file:///a%20b/%25%23%3F%3B%3D%26%2B"},
                      PathCase{"Unreserved", "/a-b._~Z9", "file:///a-b._~Z9"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FileUriHost, ThisMachinesNameIsLocal)
{
    char name[256] = {};
    // One byte less than the buffer is offered, so the zero at the end stays even if the name
    // fills the rest.
    ASSERT_EQ(::gethostname(name, sizeof name - 1), 0);
    EXPECT_EQ(LocalFilePath(std::string("file://") + name + "/x"), "/x");
}

TEST(FileUriList, LinesInOrderWhateverTheirBreaksTerminatorOrEncoding)
{
    const std::vector<std::string> expected{"/a b", "/\xD6\xD0"};
    // Each list must give the same two paths. The second mixes in a comment, a blank line and a
    // web address, and its last line has no break. The fourth is UTF-16 without a byte order mark,
    // closed by a two-byte zero; the fifth starts with the mark FF FE and has no terminator.
    const std::string lists[] = {
        "file:///a%20b\r\nfile:///%D6%D0\r\n",
        "# a comment\nfile:///a%20b\n\nhttp://example.com/\nfile:///%D6%D0",
        std::string("file:///a%20b\r\nfile:///%D6%D0\r\n\0", 30),
        Utf16Le("file:///a%20b\nfile:///%D6%D0") + std::string(2, '\0'),
        "\xFF\xFE" + Utf16Le("file:///a%20b\r\nfile:///%D6%D0"),
    };
    for (const std::string& list : lists)
        EXPECT_EQ(LocalFilePaths(list), expected) << list;
}

}  // namespace
