/*
 * Flushes the C output streams itself, since quick_exit need not.
 */
#include "platform/posix/ProcessExit.h"

#include <cstdio>
#include <cstdlib>

void EndProcess(int code)
{
    std::fflush(nullptr);
    std::quick_exit(code);
}
