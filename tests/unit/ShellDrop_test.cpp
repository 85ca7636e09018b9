/*
 * Checks the drop blocks that carry file names: CreateDropFiles writes them and DragQueryFileA
 * reads them back, in 8-bit and wide form. A block is a DROPFILES header followed by names that
 * each end in a NUL, with an empty name closing the list. The fixture sets the system code page to
 * GBK, because 8-bit names are bytes in that code page and a character may take two of them.
 * Malformed blocks are built by hand with RawDrop.
 */
#include "platform/winapi/CodePage.h"
#include "platform/winapi/GlobalMemory.h"
#include "platform/winapi/ShellDrop.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// A block of exactly these bytes after a DROPFILES header whose list starts at pFiles.
HGLOBAL RawDrop(const std::string& list, bool wide = false, DWORD pFiles = sizeof(DROPFILES))
{
    HGLOBAL block = GlobalAlloc(GHND, sizeof(DROPFILES) + list.size());
    auto* p = static_cast<char*>(GlobalLock(block));
    DROPFILES header{};
    // The header may claim any offset, but the bytes below are placed right after it regardless.
    // With pFiles = 4096 the claimed list therefore starts beyond the small block.
    header.pFiles = pFiles;
    header.fWide = wide;
    std::memcpy(p, &header, sizeof header);
    std::memcpy(p + sizeof header, list.data(), list.size());
    GlobalUnlock(block);
    return block;
}

std::vector<std::string> Names(HDROP drop)
{
    std::vector<std::string> names;
    // The index 0xFFFFFFFF asks for the number of files instead of a name.
    UINT count = DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        char buffer[MAX_PATH];
        UINT length = DragQueryFileA(drop, i, buffer, MAX_PATH);
        // The length returned leaves out the final NUL, as strlen does.
        EXPECT_EQ(length, std::strlen(buffer));
        names.emplace_back(buffer);
    }
    return names;
}

class ShellDrop : public ::testing::Test {
protected:
    void SetUp() override { platform::SetSystemCodePage("GBK"); }
    void TearDown() override { platform::SetSystemCodePage(saved_); }
    // Taken when the fixture is constructed, so before SetUp changes the code page, and restored
    // in TearDown for the tests that follow.
    platform::CodePage saved_ = platform::SystemCodePage();
};

TEST_F(ShellDrop, ListsThePathsInOrder)
{
    const std::vector<std::string> paths = {"/home/u/a.txt", "/tmp/\xD6\xD0.png", "/b"};  // 中 in GBK
    // In the wide form the names pass through UTF-16 and must come back as the same GBK bytes.
    for (bool wide : {false, true}) {
        HGLOBAL drop = platform::CreateDropFiles(paths, wide);
        EXPECT_EQ(Names(drop), paths) << (wide ? "wide" : "8-bit");
        GlobalFree(drop);
    }
}

TEST_F(ShellDrop, NullBufferAnswersTheLengthAndAnIndexPastTheEndAnswersZero)
{
    HGLOBAL drop = platform::CreateDropFiles({"/a/bc"});
    // "/a/bc" has 5 characters; the final NUL is not counted, so a caller needs a buffer one
    // larger.
    EXPECT_EQ(DragQueryFileA(drop, 0, nullptr, 0), 5u);
    char buffer[MAX_PATH] = "untouched";
    EXPECT_EQ(DragQueryFileA(drop, 1, buffer, MAX_PATH), 0u);
    EXPECT_STREQ(buffer, "untouched");
    GlobalFree(drop);
}

TEST_F(ShellDrop, LongNameIsCutToTheBufferWithoutSplittingACharacter)
{
    HGLOBAL ascii = platform::CreateDropFiles({"/" + std::string(300, 'x')});
    char buffer[MAX_PATH];
    // The name has 301 characters and MAX_PATH is 260, so 259 fit beside the NUL: the slash and
    // 258 x.
    EXPECT_EQ(DragQueryFileA(ascii, 0, buffer, MAX_PATH), 259u);
    EXPECT_EQ(std::string(buffer), "/" + std::string(258, 'x'));
    GlobalFree(ascii);

    // "/x" then GBK double-byte characters: byte 259 would be the first half of one.
    std::string chinese = "/x";
    for (int i = 0; i < 150; ++i)
        chinese += "\xD6\xD0";
    HGLOBAL drop = platform::CreateDropFiles({chinese});
    // After the 2 bytes of "/x", 128 characters of 2 bytes each reach 258. One more byte would
    // fit, but it would be half a character, so it is left out.
    EXPECT_EQ(DragQueryFileA(drop, 0, buffer, MAX_PATH), 258u);
    EXPECT_EQ(std::string(buffer), chinese.substr(0, 258));
    GlobalFree(drop);
}

TEST_F(ShellDrop, LinuxPathsUpToPathMaxComeWhole)
{
    // The last name has PATH_MAX_BYTES - 1 characters, so with its NUL it fills the buffer below
    // exactly.
    const std::vector<std::string> paths{"/" + std::string(299, 'a'), "/" + std::string(3999, 'b'),
                                         "/" + std::string(PATH_MAX_BYTES - 2, 'c')};
    HGLOBAL drop = platform::CreateDropFiles(paths);
    ASSERT_EQ(DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0), 3u);
    for (UINT i = 0; i < 3; ++i) {
        std::vector<char> buffer(PATH_MAX_BYTES);
        EXPECT_EQ(DragQueryFileA(drop, i, buffer.data(), PATH_MAX_BYTES), paths[i].size());
        EXPECT_EQ(std::string(buffer.data()), paths[i]);
    }
    GlobalFree(drop);
}

TEST_F(ShellDrop, PathsReadInAnyOrderFromInterleavedBlocksAreRight)
{
    HGLOBAL first = platform::CreateDropFiles({"/a0", "/a1", "/a2", "/a3"});
    HGLOBAL second = platform::CreateDropFiles({"/b0", "/b1"}, true);
    // The reads go forward, back, to the other block, to a repeated index and to index 4, which is
    // past the end. A reader that went on from its last position without checking block and index
    // would return a wrong name. The buffer starts empty, so the read past the end is expected to
    // leave "".
    const std::pair<HGLOBAL, UINT> reads[] = {{first, 2}, {first, 3}, {first, 0}, {second, 1}, {first, 1},
                                               {second, 0}, {first, 3}, {first, 4}, {second, 1}};
    const char* expected[] = {"/a2", "/a3", "/a0", "/b1", "/a1", "/b0", "/a3", "", "/b1"};
    for (std::size_t i = 0; i < std::size(reads); ++i) {
        char buffer[MAX_PATH] = "";
        DragQueryFileA(reads[i].first, reads[i].second, buffer, MAX_PATH);
        EXPECT_STREQ(buffer, expected[i]) << i;
    }
    GlobalFree(first);
    // A new block, even one at the freed block's address, is read from its start.
    HGLOBAL third = platform::CreateDropFiles({"/c0", "/c1", "/c2", "/c3"});
    char buffer[MAX_PATH] = "";
    DragQueryFileA(third, 2, buffer, MAX_PATH);
    EXPECT_STREQ(buffer, "/c2");
    GlobalFree(second);
    GlobalFree(third);
}

TEST_F(ShellDrop, MalformedBlocksNeverReadPastTheirEnd)
{
    struct Case {
        const char* name;
        HGLOBAL drop;
        std::vector<std::string> names;
    };
    // The lengths are given explicitly because the lists contain NULs. In NoFinalNul the 6 bytes
    // end right after "/bc", so the block's end must close the name. In OddWideTail the units are
    // "/", "a" and a NUL, followed by a single byte that is only half a unit. HeaderOnly has 8
    // bytes, fewer than the header itself.
    const Case cases[] = {
        {"NoFinalNul", RawDrop(std::string("/a\0/bc", 6)), {"/a", "/bc"}},
        {"EmptyList", RawDrop(std::string("\0", 1)), {}},
        {"ListOffsetPastTheEnd", RawDrop("/a", false, 4096), {}},
        {"OddWideTail", RawDrop(std::string("/\0a\0\0\0x", 7), true), {"/a"}},
        {"HeaderOnly", GlobalAlloc(GHND, 8), {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Names(c.drop), c.names) << c.name;
        GlobalFree(c.drop);
    }
}

}  // namespace
