// Every test program runs inside a QApplication (offscreen unless a display is chosen).
#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>

#include "Common/UpdatePage.h"
#include "platform/posix/ProcessExit.h"
#include "platform/x11/ScreenMessageBox.h"

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("DROPBASKET_BINARY", DROPBASKET_BINARY_PATH, 0);
    setenv("DROPBASKET_SOURCE_DIR", DROPBASKET_SOURCE_PATH, 0);
    setenv("DROPBASKET_HTTP_GET", DROPBASKET_HTTP_GET_PATH, 0);
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    platform::UseScreenMessageBoxes();
    // A basket made by a test checks for updates at once; keep that on loopback (nothing listens on port 9).
    SetUpdatePageUrl("http://127.0.0.1:9/update/qev.htm");
    // Baskets made by the tests leave update checks running.
    EndProcess(RUN_ALL_TESTS());
}
