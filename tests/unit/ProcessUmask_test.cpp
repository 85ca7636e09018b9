#include "platform/posix/ProcessUmask.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// In a child, so the mask is read first there: it is read once.
TEST(ProcessUmask, ReadsTheMaskWithoutChangingIt)
{
    for (const mode_t mask : {mode_t{027}, mode_t{0}, mode_t{077}}) {
        const pid_t child = ::fork();
        if (child == 0) {
            ::umask(mask);
            const bool read = platform::ProcessUmask() == mask;
            const bool kept = ::umask(0) == mask;
            ::_exit(read && kept ? 0 : read ? 2 : 1);
        }
        int status = -1;
        ::waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "mask " << mask << " status " << status;
    }
}

}  // namespace
