// What the basket says about its target and the last drop: the saved entries and the texts.
#include "app/DropSummary.h"

#include <gtest/gtest.h>

#include <QDir>

namespace {

TEST(ShownFolder, TheHomeFolderIsATilde)
{
    const std::string home = QDir::homePath().toStdString();
    EXPECT_EQ(ShownFolder(home), "~");
    EXPECT_EQ(ShownFolder(home + "/Notes/"), "~/Notes");
    // With a home of /home/u this is /home/ux/Notes, which begins with the same characters but
    // lies in another folder.
    EXPECT_EQ(ShownFolder(home + "x/Notes"), QString::fromStdString(home + "x/Notes")) << "only the folder itself, not a prefix";
    EXPECT_EQ(ShownFolder("/srv/drops"), "/srv/drops");
}

TEST(DropTexts, NameTheTargetTheSavedEntriesAndTheTime)
{
    const std::string home = QDir::homePath().toStdString();
    const TargetItem notes{"文本", home + "/Notes"};
    EXPECT_EQ(TargetTip(notes), "保存到 文本（~/Notes）");

    const DropSummary one = SummarizeDrop(notes, {home + "/Notes/a.txt"});
    const QDateTime at(QDate(2026, 12, 31), QTime(14, 3, 59));
    // The seconds are cut off, not rounded: 14:03:59 reads 14:03.
    EXPECT_EQ(LastDropTip(one, at), "已保存 a.txt 到 文本（~/Notes），14:03");

    // Both files lie under d, so the text names d and gives no count.
    const DropSummary folder = SummarizeDrop(notes, {home + "/Notes/d/1", home + "/Notes/d/2"});
    EXPECT_EQ(SavedWhat(folder), "d") << "a folder's files count as the folder";
    // These lie under three different names in the target, a, b and d, so a count replaces the
    // name.
    const DropSummary three = SummarizeDrop(notes, {home + "/Notes/a", home + "/Notes/b", home + "/Notes/d/c"});
    EXPECT_EQ(SavedWhat(three), "3 个文件");
}

}  // namespace
