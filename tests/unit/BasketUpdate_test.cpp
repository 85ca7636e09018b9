// The basket's update question and About box, on the offscreen platform.
#include "app/BasketU.h"

#include "Common/window/About.h"
#include "Common/MUpdChkr.h"
#include "Common/window/dlgAbout.h"
#include "app/Agreement.h"
#include "Common/UpdatePage.h"
#include "platform/winapi/CodePage.h"
#include "settings/SettingsPath.h"
#include "support/MessageBoxRecorder.h"
#include "support/PageServer.h"
#include "support/UrlRecorder.h"
#include "support/WaitUntil.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "BuildSettings.h"

namespace {

// The recorders are declared after the basket, so they are destroyed before it, and the temporary
// directory goes last. TearDown runs before any of them is destroyed.
class BasketUpdate : public ::testing::Test {
protected:
    void SetUp() override { SetSettingsFile(dir.filePath("dropbasket.ini").toStdString()); }
    void TearDown() override { SetSettingsFile(""); }

    // Runs the application's loop until a posted quit ends it (0) or 500 ms pass (1). Its own
    // loop, because a quit also ends every later nested loop until the application's loop runs.
    static int LoopEnd()
    {
        // A quit posted before the call is handled first and gives 0. The timer is local, so one
        // that has not fired dies with this call and cannot end a later loop.
        QTimer timeout;
        timeout.setSingleShot(true);
        QObject::connect(&timeout, &QTimer::timeout, [] { QCoreApplication::exit(1); });
        timeout.start(500);
        return QCoreApplication::exec();
    }

    QTemporaryDir dir;
    TBasketDlg basket;
    // No is the standing answer; a test that wants Yes queues it before the question is asked.
    MessageBoxRecorder boxes{IDNO};
    UrlRecorder desktop;
};

TEST_F(BasketUpdate, ChecksThisRunsUpdatePageForTovrelAtStart)
{
    EXPECT_EQ(basket.MUpdateChecker1->URL(), UpdatePageUrl());
    EXPECT_EQ(basket.MUpdateChecker1->SoftwareName(), "tovrel");
    EXPECT_TRUE(basket.MUpdateChecker1->AutoCheck());
    EXPECT_TRUE(basket.MUpdateChecker1->OnCheckDone());
}

TEST(BasketUpdateStart, WaitsUntilTheBasketIsOnScreen)
{
    PageServer server;
    server.Serve("/update/qev.htm", 200, "tovrel=0,0,0,1");
    const std::string usual = UpdatePageUrl();
    // The address is shared by the whole process and the basket's checker takes it, so it is set
    // before the basket is built. The inner block destroys the basket before the address and
    // settings are put back and the server goes.
    SetUpdatePageUrl(server.Url("/update/qev.htm"));
    QTemporaryDir dir;
    SetSettingsFile(dir.filePath("dropbasket.ini").toStdString());
    {
        TBasketDlg basket;
        QTest::qWait(300);
        // Counting connections rather than requests also catches a socket opened early with no
        // request sent.
        EXPECT_EQ(server.Connections(), 0) << "nothing is fetched before the basket shows";
        basket.show();
        WAIT_UNTIL(server.Requests() == 1, 20000);
        // The extra wait gives a repeated check time to show up as a second request.
        QTest::qWait(300);
        EXPECT_EQ(server.Requests(), 1);
    }
    SetSettingsFile("");
    SetUpdatePageUrl(usual);
}

TEST_F(BasketUpdate, NoDoesNothing)
{
    // OnCheckDone() returns the handler, which is called directly here, so the question appears
    // without fetching a page.
    basket.MUpdateChecker1->OnCheckDone()(basket.MUpdateChecker1);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, platform::Ansi("发现更新版本的程序，是否现在更新？"));
    EXPECT_EQ(boxes.Boxes()[0].caption, platform::Ansi("新版本检查"));
    EXPECT_EQ(boxes.Boxes()[0].type, MB_YESNO | MB_ICONINFORMATION);
    EXPECT_EQ(LoopEnd(), 1);
    EXPECT_TRUE(desktop.opened.isEmpty());
}

TEST_F(BasketUpdate, YesOpensTheProductSiteAndQuitsWithZero)
{
    boxes.QueueAnswer(IDYES);
    basket.MUpdateChecker1->OnCheckDone()(basket.MUpdateChecker1);
    // The handler only posts the quit, so a loop has to run to see it; 0 tells it from the
    // timeout's 1.
    EXPECT_EQ(LoopEnd(), 0);
    EXPECT_EQ(desktop.opened, QStringList{QUrl(DROPBASKET_PRODUCT_SITE).toString()});
    // The stream is false when the file cannot be opened. The directory is new for each test, so
    // the file would exist only if this run had saved it.
    EXPECT_FALSE(std::ifstream(dir.filePath("dropbasket.ini").toStdString())) << "the update way out saves nothing";
}

TEST_F(BasketUpdate, AboutShowsReleaseYearAndTheLicence)
{
    QStringList shown;
    // trigger() does not return while the modal box is open, so the timer is set first and fires
    // inside the box's own loop. A failed ASSERT leaves only the lambda, which is why the size of
    // the list is checked afterwards.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<TAboutDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        shown << box->labCopyright->text() << box->listLicence->toPlainText();
        box->btnOk->click();
    });
    basket.miAbout->trigger();
    ASSERT_EQ(shown.size(), 2);
    EXPECT_TRUE(shown[0].contains("2004"));
    EXPECT_TRUE(shown[1].startsWith("MIT License"));
}

TEST(Agreement, IsTheLicenceWordForWord)
{
    const char* source = std::getenv("DROPBASKET_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    std::ifstream licence(std::string(source) + "/LICENSE");
    std::vector<std::string> lines;
    // getline drops the line ends, and a final newline adds no empty entry. Each line passes
    // through platform::Ansi so that it is compared in the same encoding as the agreement text.
    for (std::string line; std::getline(licence, line);)
        lines.push_back(platform::Ansi(line));
    EXPECT_EQ(AgreementText(), lines);
}

}  // namespace
