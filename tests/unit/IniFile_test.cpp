#include "platform/IniFile.h"

#include "platform/Exception.h"
#include "support/TempFolder.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace fs = std::filesystem;

namespace {

void WriteFile(const std::string& path, const std::string& content)
{
    std::ofstream(path, std::ios::binary) << content;
}

TEST(HexDigit, DigitsAndBothCasesOfAToFOnlyEdgesIncluded)
{
    const std::pair<char, int> cases[] = {
        {'0', 0}, {'9', 9}, {'a', 10}, {'f', 15}, {'A', 10}, {'F', 15},
        {'/', -1}, {':', -1}, {'@', -1}, {'G', -1}, {'`', -1}, {'g', -1}, {'\0', -1}, {'\xB1', -1},
    };
    for (const auto& [c, value] : cases)
        EXPECT_EQ(platform::HexDigit(c), value) << int(static_cast<unsigned char>(c));
}

struct IntCase {
    const char* name;
    const char* text;
    bool ok;
    int value;
};

class StrToInt : public ::testing::TestWithParam<IntCase> {};

TEST_P(StrToInt, FollowsTheNumberRules)
{
    const IntCase& c = GetParam();
    int value = 12345;
    ASSERT_EQ(platform::TryStrToInt(c.text, value), c.ok) << '"' << c.text << '"';
    EXPECT_EQ(value, c.ok ? c.value : 12345) << "a failed conversion leaves the value alone";
}

INSTANTIATE_TEST_SUITE_P(Texts, StrToInt,
    ::testing::Values(
        IntCase{"decimal", "192", true, 192},
        IntCase{"leading_blanks", "  42", true, 42},
        IntCase{"signs", "-5", true, -5},
        IntCase{"plus", "+7", true, 7},
        IntCase{"hex_0x", "0x10", true, 16},
        IntCase{"hex_0X_mixed_case", "0XfF", true, 255},
        IntCase{"hex_dollar", "$FF", true, 255},
        IntCase{"negative_hex", "-$10", true, -16},
        IntCase{"hex_wraps_32_bits", "$FFFFFFFF", true, -1},
        IntCase{"int_max", "2147483647", true, 2147483647},
        IntCase{"int_min", "-2147483648", true, -2147483647 - 1},
        IntCase{"beyond_int_max", "2147483648", false, 0},
        IntCase{"hex_too_long", "$100000000", false, 0},
        IntCase{"bare_0x", "0x", false, 0},
        IntCase{"bare_dollar", "$", false, 0},
        IntCase{"trailing_blank", "12 ", false, 0},
        IntCase{"empty", "", false, 0},
        IntCase{"blanks_only", "   ", false, 0},
        IntCase{"letters", "abc", false, 0},
        IntCase{"fraction", "1.5", false, 0},
        IntCase{"bad_hex_digit", "0x1G", false, 0}),
    [](const auto& info) { return std::string(info.param.name); });

class IniFileTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    std::string path = (fs::path(dir.path().toStdString()) / "settings.ini").string();

    std::vector<std::string> TempFiles() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir.path().toStdString()))
            if (entry.path().filename() != "settings.ini")
                names.push_back(entry.path().filename().string());
        return names;
    }
};

TEST_F(IniFileTest, ReadsWithTheProfileRules)
{
    WriteFile(path,
              "[Basket]\r\n"
              "Opacity = 200 \r\n"
              "Empty=\r\n"
              "Hex=0x10\r\n"
              "Words=abc\r\n"
              "; a comment=not a key\n"
              "\n"
              "[basket]\n"
              "Opacity=shadowed by the first section of that name\n"
              "[Other]\n"
              "Zeta=1\n"
              "alpha=2\n"
              "NoEquals\n"
              "Zeta=second\n");
    const platform::IniFile ini(path);

    EXPECT_EQ(ini.ReadString("BASKET", "opacity", "192"), "200") << "names ignore case, values are trimmed";
    EXPECT_EQ(ini.ReadString("Basket", "Empty", "dflt"), "") << "a present empty value is not the default";
    EXPECT_EQ(ini.ReadString("Basket", "Missing", "dflt"), "dflt");
    EXPECT_EQ(ini.ReadString("Nowhere", "Opacity", "dflt"), "dflt");
    EXPECT_EQ(ini.ReadInteger("Basket", "Hex", 0), 16);
    EXPECT_EQ(ini.ReadInteger("Basket", "Words", 7), 7);
    EXPECT_EQ(ini.ReadInteger("Basket", "Empty", 7), 7);
    EXPECT_TRUE(ini.ReadBool("Basket", "Words", true));
    EXPECT_FALSE(ini.ReadBool("Basket", "Words", false));
    EXPECT_TRUE(ini.ReadBool("Basket", "Hex", false));
    EXPECT_EQ(ini.ReadSection("Basket"), (std::vector<std::string>{"Opacity", "Empty", "Hex", "Words"}));
    EXPECT_EQ(ini.ReadSectionValues("other"),
              (std::vector<std::pair<std::string, std::string>>{{"Zeta", "1"}, {"alpha", "2"}, {"Zeta", "1"}}))
        << "file order; a repeated key reads its first value";
}

TEST_F(IniFileTest, ValuesAreReadUpTo2047Characters)
{
    WriteFile(path, "[S]\nLong=" + std::string(3000, 'x') + "\nShort=" + std::string(2047, 'y') + "\n");
    const platform::IniFile ini(path);
    EXPECT_EQ(ini.ReadString("S", "Long", ""), std::string(2047, 'x'));
    EXPECT_EQ(ini.ReadString("S", "Short", ""), std::string(2047, 'y'));
}

TEST_F(IniFileTest, WritesInPlaceAppendsAndErases)
{
    WriteFile(path,
              "; kept\n"
              "[A]\n"
              "x=1\n"
              "y=2\n"
              "\n"
              "[B]\n"
              "z=3\n"
              "\n"
              "[C]\n"
              "w=4\n");
    platform::IniFile ini(path);
    ini.WriteString("a", "Y", "20");
    ini.WriteInteger("A", "new", -3);
    ini.EraseSection("b");
    ini.WriteBool("D", "flag", true);
    ini.EraseSection("Missing");

    EXPECT_EQ(ReadFileBytes(path),
              "; kept\r\n"
              "[A]\r\n"
              "x=1\r\n"
              "Y=20\r\n"
              "new=-3\r\n"
              "\r\n"
              "[C]\r\n"
              "w=4\r\n"
              "\r\n"
              "[D]\r\n"
              "flag=1\r\n");
    EXPECT_EQ(platform::IniFile(path).ReadString("B", "z", "gone"), "gone");
    EXPECT_TRUE(TempFiles().empty());
}

TEST_F(IniFileTest, ErasingInAMissingFileCreatesNothing)
{
    platform::IniFile ini(path);
    ini.EraseSection("Targets");
    EXPECT_FALSE(fs::exists(path));
    ini.WriteString("Targets", "Target_0", "Notes");
    EXPECT_EQ(ReadFileBytes(path), "[Targets]\r\nTarget_0=Notes\r\n");
}

TEST_F(IniFileTest, KeepsPermissionsAndWritesThroughALink)
{
    WriteFile(path, "[S]\nk=1\n");
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    const std::string link = (fs::path(dir.path().toStdString()) / "link.ini").string();
    fs::create_symlink(path, link);

    platform::IniFile(link).WriteString("S", "k", "2");

    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(ReadFileBytes(path), "[S]\r\nk=2\r\n");
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(IniFileTest, ARefusedWriteRaisesWithTheFullPathAndChangesNothing)
{
    const std::string before = "[Targets]\nTarget_0=Notes\n[Target_0]\nPath=/tmp\n";
    WriteFile(path, before);
    ::chmod(path.c_str(), 0444);

    platform::IniFile ini(path);
    for (auto write : {std::function<void()>([&] { ini.WriteString("Basket", "Opacity", "1"); }),
                       std::function<void()>([&] { ini.EraseSection("Target_0"); })}) {
        try {
            write();
            ADD_FAILURE() << "the write was not refused";
        } catch (const platform::Exception& e) {
            EXPECT_EQ(std::string(e.what()), "Unable to write to " + path);
        }
    }
    EXPECT_EQ(ReadFileBytes(path), before);
    EXPECT_EQ(ini.ReadString("Target_0", "Path", ""), "/tmp") << "the object keeps what the file holds";
    EXPECT_TRUE(TempFiles().empty());
}

TEST_F(IniFileTest, AFileInAMissingFolderCannotBeWritten)
{
    const std::string nowhere = (fs::path(dir.path().toStdString()) / "no-such-folder" / "x.ini").string();
    platform::IniFile ini(nowhere);
    EXPECT_THROW(ini.WriteString("S", "k", "v"), platform::Exception);
}

// A process killed in the middle of writes leaves the old or the new file, never a part of one.
TEST_F(IniFileTest, AKilledWriterLeavesAWholeFile)
{
    const std::string a(200000, 'a'), b(200000, 'b');
    platform::IniFile(path).WriteString("S", "v", a);
    for (int round = 0; round < 5; ++round) {
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            platform::IniFile ini(path);
            for (int i = 0;; ++i)
                ini.WriteString("S", "v", i % 2 ? a : b);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20 + 15 * round));
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);

        const std::string content = ReadFileBytes(path);
        EXPECT_TRUE(content == "[S]\r\nv=" + a + "\r\n" || content == "[S]\r\nv=" + b + "\r\n")
            << "round " << round << ": " << content.size() << " bytes";
    }
}

}  // namespace
