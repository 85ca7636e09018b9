/*
 * Writes small ELF files with a version block in one of their sections and reads them back through
 * the Windows version calls: ask for the size, fetch the block, then query values inside it. A
 * file with no usable block must report size 0 and refuse to be read. The last test does the same
 * with the built program and compares its printed version with the build's settings.
 */
#include "platform/winapi/VersionInfo.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

#include "BuildSettings.h"
#include "platform/winapi/CodePage.h"
#include "support/VersionBlockFile.h"

using namespace platform;

namespace {

class VersionInfo : public ::testing::Test {
protected:
    std::string Path(const char* name) const { return dir.filePath(name).toStdString(); }

    // The block as a caller receives it; empty when there is none.
    static std::vector<unsigned char> Load(const std::string& file)
    {
        // Starts at a value other than 0, so that the check below proves the call has set it.
        DWORD handle = 7;
        const DWORD size = GetFileVersionInfoSizeA(file.c_str(), &handle);
        EXPECT_EQ(handle, 0u);
        std::vector<unsigned char> block(size);
        if (size > 0) {
            EXPECT_TRUE(GetFileVersionInfoA(file.c_str(), handle, size, block.data()));
        }
        return block;
    }

    static std::string Text(const std::vector<unsigned char>& block, const char* key)
    {
        void* value = nullptr;
        UINT len = 0;
        if (!VerQueryValueA(block.data(), key, &value, &len))
            return "<none>";
        EXPECT_EQ(std::strlen(static_cast<const char*>(value)) + 1, len) << key;
        return static_cast<const char*>(value);
    }

    QTemporaryDir dir;
};

TEST_F(VersionInfo, ReadsTheFixedPartTranslationAndTexts)
{
    const std::string file = Path("app");
    WriteElfWithVersionBlock(file, {1, 0, 4, 1208, "Basket", "Maker<maker.example>", "Someone<a@b>"});
    std::vector<unsigned char> block = Load(file);
    ASSERT_FALSE(block.empty());

    void* value = nullptr;
    UINT len = 0;
    ASSERT_TRUE(VerQueryValueA(block.data(), "\\", &value, &len));
    ASSERT_EQ(len, sizeof(VS_FIXEDFILEINFO));
    // Copied out because the block is a plain byte buffer, with no promise that the value is
    // aligned for the struct.
    VS_FIXEDFILEINFO fixed;
    std::memcpy(&fixed, value, sizeof fixed);
    EXPECT_EQ(fixed.dwSignature, VS_FFI_SIGNATURE);
    // Each half packs two of the four version numbers, the first in the upper 16 bits: 1 and 0
    // here, 4 and 1208 below.
    EXPECT_EQ(fixed.dwFileVersionMS, 0x00010000u);
    EXPECT_EQ(fixed.dwFileVersionLS, (4u << 16) | 1208u);

    ASSERT_TRUE(VerQueryValueA(block.data(), "\\VarFileInfo\\Translation", &value, &len));
    ASSERT_EQ(len, 4u);
    // Language, then code page. Written as four hex digits each and joined, they make the 080403A8
    // in the text keys below.
    WORD pair[2];
    std::memcpy(pair, value, sizeof pair);
    EXPECT_EQ(pair[0], 0x0804);
    EXPECT_EQ(pair[1], 0x03A8);

    EXPECT_EQ(Text(block, "\\StringFileInfo\\080403A8\\ProductName"), "Basket");
    EXPECT_EQ(Text(block, "\\StringFileInfo\\080403A8\\CompanyName"), "Maker<maker.example>");
    // Keys are found whatever their case.
    EXPECT_EQ(Text(block, "\\stringfileinfo\\080403a8\\AUTHOR"), "Someone<a@b>");
    EXPECT_EQ(Text(block, "\\StringFileInfo\\080403A8\\Comments"), "<none>");
    // Another language's table is not answered from the one that exists.
    EXPECT_EQ(Text(block, "\\StringFileInfo\\040904B0\\ProductName"), "<none>");
}

TEST_F(VersionInfo, TextsArriveInTheSystemCodePage)
{
    const CodePage previous = SystemCodePage();
    SetSystemCodePage("GBK");
    const std::string file = Path("app");
    WriteElfWithVersionBlock(file, {1, 0, 0, 0, "\u4E2D\u6587", "", ""});  // 中文, UTF-8 in the block
    std::vector<unsigned char> block = Load(file);
    // Put back before the text is queried, so the GBK bytes expected below can only come from a
    // conversion made while loading. It also keeps the process-wide setting from reaching other
    // tests.
    SetSystemCodePage(previous);
    EXPECT_EQ(Text(block, "\\StringFileInfo\\080403A8\\ProductName"), "\xD6\xD0\xCE\xC4");
}

TEST_F(VersionInfo, RefusesABufferThatIsTooSmall)
{
    const std::string file = Path("app");
    WriteElfWithVersionBlock(file, {1, 2, 3, 4, "P", "C", "A"});
    const DWORD size = GetFileVersionInfoSizeA(file.c_str(), nullptr);
    ASSERT_GT(size, 0u);
    std::vector<unsigned char> buffer(size);
    // One byte short is enough for the whole call to fail.
    EXPECT_FALSE(GetFileVersionInfoA(file.c_str(), 0, size - 1, buffer.data()));
}

// The maker gets a path where nothing exists yet and may leave it that way, as the missing file
// does.
struct NoBlockCase {
    const char* name;
    std::function<void(const std::string& path)> make;
};

// The fixture is already a Test, so only the parameter interface is added; TestWithParam would
// bring in a second Test base.
class FileWithoutBlock : public VersionInfo, public ::testing::WithParamInterface<NoBlockCase> {};

TEST_P(FileWithoutBlock, HasSizeZeroAndCannotBeRead)
{
    const std::string file = Path("file");
    GetParam().make(file);
    EXPECT_EQ(GetFileVersionInfoSizeA(file.c_str(), nullptr), 0u);
    // Its size is made up, as the size call gave 0: reading must fail by itself, even for a caller
    // who skipped that answer.
    unsigned char buffer[1024];
    EXPECT_FALSE(GetFileVersionInfoA(file.c_str(), 0, sizeof buffer, buffer));
}

std::vector<unsigned char> GoodBlock()
{
    return EncodeVersionBlock(MakeVersionTree({1, 0, 4, 1208, "P", "C", "A"}));
}

INSTANTIATE_TEST_SUITE_P(Kinds, FileWithoutBlock,
    ::testing::Values(
        NoBlockCase{"Missing", [](const std::string&) {}},
        NoBlockCase{"Folder", [](const std::string& p) { std::filesystem::create_directory(p); }},
        NoBlockCase{"TextFile", [](const std::string& p) { std::ofstream(p) << "tovrel=1,0,0,0\n"; }},
        NoBlockCase{"ElfWithOtherSections",
                    [](const std::string& p) { WriteElfWithSection(p, ".dropbasket.versions", GoodBlock()); }},
        NoBlockCase{"TruncatedElf",
                    [](const std::string& p) {
                        // The first 100 bytes still begin like an ELF file, but the rest of what
                        // was written is gone.
                        WriteElfWithVersionBlock(p, {1, 0, 4, 1208, "P", "C", "A"});
                        std::filesystem::resize_file(p, 100);
                    }},
        NoBlockCase{"BlockLengthBeyondSection",
                    [](const std::string& p) {
                        // The block keeps the length it states for itself, while the section now
                        // holds 8 bytes less.
                        auto bytes = GoodBlock();
                        bytes.resize(bytes.size() - 8);
                        WriteElfWithSection(p, kVersionSection, bytes);
                    }},
        NoBlockCase{"ChildRunsPastItsParent",
                    [](const std::string& p) {
                        auto bytes = GoodBlock();
                        // The root's length is its first two bytes, low byte first, so this makes
                        // it 0x0060 = 96. The section stays whole, so the length still fits in it
                        // and the fault shows only when the children are walked.
                        bytes[0] = 0x60;  // the root now ends inside a child
                        bytes[1] = 0x00;
                        WriteElfWithSection(p, kVersionSection, bytes);
                    }},
        NoBlockCase{"EmptySection", [](const std::string& p) { WriteElfWithSection(p, kVersionSection, {}); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BuiltExecutable, PrintsTheVersionOfItsOwnBlock)
{
    const char* binary = std::getenv("DROPBASKET_BINARY");
    // Asserted, as the path is used by every step that follows.
    ASSERT_NE(binary, nullptr);

    QProcess run;
    run.start(binary, {"--version"});
    ASSERT_TRUE(run.waitForFinished(10000));
    EXPECT_EQ(run.exitCode(), 0);
    EXPECT_EQ(run.readAllStandardOutput().toStdString(), "dropbasket " DROPBASKET_VERSION_TEXT "\n");

    DWORD size = GetFileVersionInfoSizeA(binary, nullptr);
    std::vector<unsigned char> block(size);
    // Also catches a program without a block: its size would be 0 and the read would fail.
    ASSERT_TRUE(GetFileVersionInfoA(binary, 0, size, block.data()));
    void* value = nullptr;
    UINT len = 0;
    ASSERT_TRUE(VerQueryValueA(block.data(), "\\StringFileInfo\\080403A8\\ProductName", &value, &len));
    // Texts leave the block in the system code page, so the expected name is converted to it
    // before comparing.
    EXPECT_EQ(std::string(static_cast<const char*>(value)), Ansi(DROPBASKET_PRODUCT_NAME));
}

}  // namespace
