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
    };
    for (const Case& c : cases)
        EXPECT_EQ(SaveProgressText(c.progress), c.text);
}

}  // namespace
