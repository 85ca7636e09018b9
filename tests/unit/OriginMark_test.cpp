// Which saved file carries which address in user.xdg.origin.url.
#include "app/saving/OriginMark.h"

#include <gtest/gtest.h>

#include <sys/xattr.h>

#include <filesystem>

#include "support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

// The attribute's value, or "-" when the file has none.
std::string Origin(const fs::path& file)
{
    // A value longer than 512 bytes makes getxattr fail, so it would read as "-", the same as no
    // attribute at all.
    char value[512];
    const ssize_t size = ::getxattr(file.c_str(), kOriginAttribute, value, sizeof value);
    return size < 0 ? "-" : std::string(value, static_cast<std::size_t>(size));
}

struct MarkCase {
    const char* name;
    std::string file;
    bool pictures;
    std::string expected;
};

class OriginMarks : public ::testing::TestWithParam<MarkCase> {};

TEST_P(OriginMarks, GoToTheRightFiles)
{
    TempFolder temp;
    const fs::path file = temp.Path() / GetParam().file;
    WriteFileBytes(file, "x");
    // The probe uses another attribute name, so it can't change what Origin reads later. A file
    // that already has an origin needs no probe, as its file system plainly keeps attributes.
    if (Origin(file) == "-" && ::setxattr(file.c_str(), "user.probe", "1", 1, 0) != 0)
        GTEST_SKIP() << "the temporary folder's file system keeps no user attributes";
    MarkOrigins({file.string()}, DropOrigins{"https://link.example/a", "https://page.example/p"}, GetParam().pictures);
    EXPECT_EQ(Origin(file), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, OriginMarks,
    ::testing::Values(MarkCase{"shortcut_its_link", "host.url", false, "https://link.example/a"},
                      MarkCase{"text_the_page", "first line.txt", false, "https://page.example/p"},
                      MarkCase{"document_the_page", "Title.htm", false, "https://page.example/p"},
                      MarkCase{"picture_its_address", "cat.png", true, "https://link.example/a"},
                      MarkCase{"dropped_file_nothing", "report.pdf", false, "-"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OriginMark, NoAddressNoAttribute)
{
    TempFolder temp;
    const fs::path file = temp.Path() / "a.txt";
    WriteFileBytes(file, "x");
    // A text file takes the page's address. With that empty it gets no attribute, and the link is
    // not put in its place.
    MarkOrigins({file.string()}, DropOrigins{"https://link.example/a", ""}, false);
    EXPECT_EQ(Origin(file), "-");
}

}  // namespace
