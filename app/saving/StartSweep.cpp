/*
 * Clears leftovers out of the target folders in one task on the shared thread pool. The quit
 * signal and the task share one flag, which the task reads before each folder and which its
 * RemovalBound asks as well.
 */
#include "app/saving/StartSweep.h"

#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QThreadPool>

#include <atomic>
#include <memory>

#include "app/saving/RemovalBound.h"
#include "app/saving/StagingFolder.h"
#include "platform/posix/HiddenTemporary.h"

void SweepLeftoversAside(std::vector<std::string> targetFolders)
{
    // The program's end waits for the pool: the sweep stops then, and the next start goes on.
    auto ending = std::make_shared<std::atomic<bool>>(false);
    // Both lambdas own the flag through the shared pointer, so it outlives this call and whichever
    // of them goes first.
    if (QCoreApplication* app = QCoreApplication::instance())
        QObject::connect(app, &QCoreApplication::aboutToQuit, app, [ending] { *ending = true; });
    QThreadPool::globalInstance()->start([folders = std::move(targetFolders), ending] {
        const RemovalBound bound([ending] { return ending->load(); });
        for (const std::string& folder : folders) {
            if (*ending)
                break;
            SweepLeftStagingFolders(folder);
            // A folder that cannot be opened only misses this second sweep; the loop goes on with
            // the next one.
            const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (fd < 0)
                continue;
            platform::SweepHiddenTemporaries(fd, CurrentRemovalBound());
            ::close(fd);
        }
    });
}
