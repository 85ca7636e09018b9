/*
 * Stops before making any folder if the temporary one is missing, since its empty path would make
 * these relative.
 */
#include "support/SaveFolders.h"

void SaveFolders::SetUp()
{
    ASSERT_TRUE(dir_.IsValid());
    std::filesystem::create_directories(Sources());
    std::filesystem::create_directories(Target());
}
