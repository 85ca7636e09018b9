/*
 * Checks that OpenTargetFolder passes on a file address naming the very bytes of the path it was
 * given, for relative and absolute paths, with and without a closing slash. Two recorders catch
 * the opened addresses and the message boxes, so the test can compare both after the calls.
 */
#include "app/OpenFolder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include <QDesktopServices>
#include <QObject>
#include <QUrl>

#include "support/FileUrlRecorder.h"
#include "support/MessageBoxRecorder.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

// The raw path bytes a file address names, as a file manager decodes it.
std::string PathOf(const QUrl& url)
{
    const QByteArray encoded = url.toEncoded();
    return encoded.startsWith("file://") ? QByteArray::fromPercentEncoding(encoded.mid(7)).toStdString() : std::string();
}

TEST(OpenTargetFolder, OpensTheFolderThePathNamesWhateverItsBytesAndFromWhereverItIsGiven)
{
    TempFolder dir;
    ASSERT_TRUE(dir.IsValid());
    // "percent%41" would come back as "percentA" if its percent sign were not escaped.
    const std::string names[] = {"plain", "with space", "中文", "latin\xE9", "percent%41"};
    for (const std::string& name : names)
        fs::create_directory(dir.Path() / name);
    const fs::path previous = fs::current_path();
    // The working folder belongs to the whole process, hence the restore at the end.
    fs::current_path(dir.Path());

    FileUrlRecorder opener;
    MessageBoxRecorder boxes;
    for (const std::string& name : names) {
        opener.opened.clear();
        EXPECT_TRUE(OpenTargetFolder(name)) << name;  // relative to where the basket runs
        EXPECT_TRUE(OpenTargetFolder((dir.Path() / name).string() + "/")) << name;
        ASSERT_EQ(opener.opened.size(), 2) << name;
        EXPECT_EQ(PathOf(opener.opened[0]), (dir.Path() / name).string()) << name;
        EXPECT_EQ(PathOf(opener.opened[1]), (dir.Path() / name).string() + "/") << name;
    }
    EXPECT_EQ(opener.opened.size(), 2);
    opener.opened.clear();
    EXPECT_TRUE(OpenTargetFolder((dir.Path() / "中文").string()));
    EXPECT_EQ(opener.opened, QList<QUrl>{QUrl::fromLocalFile(QString::fromStdString((dir.Path() / "中文").string()))});
    EXPECT_TRUE(boxes.Boxes().empty());
    fs::current_path(previous);
}

}  // namespace
