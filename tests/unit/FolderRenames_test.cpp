/*
 * Checks on several file systems that the answer about losing a renamed folder's contents matches
 * the expected one, and that asking leaves the folder empty. A case runs either in the temporary
 * folder itself or at the root of a scratch image, and is skipped if that image can't be mounted.
 */
#include "platform/posix/FolderRenames.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>

#include "platform/posix/FileDescriptor.h"
#include "support/ScratchImage.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

struct FileSystemCase {
    const char* name;
    std::optional<ScratchImage::Kind> kind;  // none: the temporary folder's own file system
    bool loses;
};

class FolderRenames : public ::testing::TestWithParam<FileSystemCase> {};

TEST_P(FolderRenames, TellsTheFileSystemsThatLoseARenamedFoldersContentsAndLeavesNothing)
{
    TempFolder temp;
    std::optional<ScratchImage> image;
    fs::path root = temp.Path();
    if (GetParam().kind) {
        image.emplace(*GetParam().kind);
        if (!image->Mounted())
            GTEST_SKIP() << image->WhyNot();
        root = image->Root();
    }
    // Declared after the image, so it closes before the image is destroyed; an open descriptor
    // keeps a mounted file system busy.
    const platform::FileDescriptor dir(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    ASSERT_GE(dir.get(), 0);
    EXPECT_EQ(platform::RenamesLoseFolderContents(dir.get()), GetParam().loses);
    // The message is built only on failure, so the iterator is dereferenced only when the folder
    // has an entry.
    EXPECT_TRUE(fs::is_empty(root)) << "the try left " << fs::directory_iterator(root)->path();
    // Asked again, it answers the same without trying again.
    EXPECT_EQ(platform::RenamesLoseFolderContents(dir.get()), GetParam().loses);
    EXPECT_TRUE(fs::is_empty(root)) << "the second answer tried again";
}

// The names become test name suffixes, so they must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(FileSystems, FolderRenames,
                         ::testing::Values(FileSystemCase{"Local", std::nullopt, false},
                                           FileSystemCase{"ExfatFuse", ScratchImage::Kind::ExfatFuse, false},
                                           FileSystemCase{"NtfsFuse", ScratchImage::Kind::NtfsFuse, false},
                                           FileSystemCase{"FatFuse", ScratchImage::Kind::FatFuse, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
