// The progress line of the saves in progress: the file now copied, of all counted, and the bytes.
#include "app/saving/SaveProgress.h"

#include <gtest/gtest.h>

namespace {

TEST(SaveProgressText, NamesTheFileNowCopiedAndTheBytes)
{
    struct Case {
        SaveProgress progress;
        const char* text;
    };
    const Case cases[] = {
        {{2, 10, 1288490189, 4294967296, {}}, "正在保存 3/10 个文件，1.2 GB / 4.0 GB"},
        {{10, 10, 5, 5, {}}, "正在保存 10/10 个文件，5 B / 5 B"},
        {{0, 1, 1536, 1048576, {}}, "正在保存 1/1 个文件，1.5 KB / 1.0 MB"},
        {{0, 0, 0, 0, {}}, "正在保存"},
        // A drop whose source writes its files tells no total: what is done so far.
        {{2, 0, 1288490189, 0, {}, true}, "正在保存，已保存 2 个文件，1.2 GB"},
        {{0, 0, 1536, 0, {}, true}, "正在保存，1.5 KB"},
        {{0, 0, 0, 0, {}, true}, "正在保存"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SaveProgressText(c.progress), c.text);
}

TEST(SaveProgress, AnOpenTotalFillsNoPartOfTheBar)
{
    // The totals then hold only what is done, which would read as all done.
    EXPECT_EQ((SaveProgress{1, 1, 5, 5, {}, true}).Fraction(), 0.0);
    EXPECT_EQ((SaveProgress{1, 2, 5, 10, {}, false}).Fraction(), 0.5);
}

}  // namespace
