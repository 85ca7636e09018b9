#include "app/saving/StartSweep.h"

#include <fcntl.h>
#include <unistd.h>

#include <QThreadPool>

#include "app/saving/StagingFolder.h"
#include "platform/posix/HiddenTemporary.h"

void SweepLeftoversAside(std::vector<std::string> targetFolders)
{
    QThreadPool::globalInstance()->start([folders = std::move(targetFolders)] {
        for (const std::string& folder : folders) {
            SweepLeftStagingFolders(folder);
            const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (fd < 0)
                continue;
            platform::SweepHiddenTemporaries(fd);
            ::close(fd);
        }
    });
}
