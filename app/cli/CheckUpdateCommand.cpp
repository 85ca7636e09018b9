/*
 * Parses the words after the command, runs one TMUpdateThread and waits in Qt's event loop until
 * its terminate handler has printed the verdict, set the exit code and called quit.
 */
#include "app/cli/CheckUpdateCommand.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstring>
#include <string>

#include "Common/UpdatePage.h"
#include "Common/MUpdChkr.h"

const char kCheckUpdateUsage[] = "usage: dropbasket check-update [--update-url URL]\n";

int RunCheckUpdate(int argc, char** argv)
{
    std::string url = UpdatePageUrl();
    for (int i = 0; i < argc; ++i) {
        // An option without a value falls to the usage error; if repeated, the last URL wins.
        if (std::strcmp(argv[i], "--update-url") == 0 && i + 1 < argc) {
            url = argv[++i];
        } else {
            std::fputs(kCheckUpdateUsage, stderr);
            return 2;
        }
    }

    // The checker's own worker and comparison; only the answer is printed instead of asked.
    int exitCode = 1;
    auto* worker = new TMUpdateThread(url, "tovrel");
    // Set before Resume so the end is not missed. Capturing exitCode by reference works because
    // this function stays in exec() until the handler quits it.
    worker->SetOnTerminate([&exitCode](TObject* Sender) {
        auto* finished = static_cast<TMUpdateThread*>(Sender);
        if (!finished->PageFetched) {
            std::fprintf(stderr, "dropbasket check-update: could not fetch the update page: %s\n",
                         finished->FailureText.c_str());
            exitCode = 1;
        } else if (!finished->FailureText.empty()) {
            std::fprintf(stderr, "dropbasket check-update: %s\n", finished->FailureText.c_str());
            std::printf("not newer\n");
            exitCode = 1;
        } else {
            // An equal version is not newer: the comparison gives 0, and the exit code is 1.
            const bool newer = CompareWithOwnVersion(*finished->FoundVersion) > 0;
            std::printf("%s: %s\n", newer ? "newer" : "not newer", finished->FoundVersion->GetVerStr().c_str());
            exitCode = newer ? 0 : 1;
        }
        QCoreApplication::quit();
    });
    worker->Resume();
    QCoreApplication::exec();
    return exitCode;
}
