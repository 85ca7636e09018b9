/*
 * Lowers the file size limit and ignores SIGXFSZ, which would otherwise end the process at the
 * first write past the limit.
 */
#include "support/FileSizeLimit.h"

FileSizeLimit::FileSizeLimit(std::uint64_t bytes)
{
    if (getrlimit(RLIMIT_FSIZE, &previous_) != 0)
        return;
    previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = previous_;
    // Only the soft limit moves; with the hard one left alone, the destructor can raise it again
    // without privileges.
    small.rlim_cur = static_cast<rlim_t>(bytes);
    applied_ = setrlimit(RLIMIT_FSIZE, &small) == 0;
}

FileSizeLimit::~FileSizeLimit()
{
    if (applied_)
        setrlimit(RLIMIT_FSIZE, &previous_);
    std::signal(SIGXFSZ, previousHandler_);
}
