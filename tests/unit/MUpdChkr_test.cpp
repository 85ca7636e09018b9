// This test program carries the version block 1.0.4.1208 (tests/CMakeLists.txt).
#include "Common/MUpdChkr.h"

#include <QDialog>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <optional>

#include "support/PageServer.h"
#include "support/ThreadServer.h"

namespace {

// An upper bound, not a delay: qWaitFor processes events and returns as soon as its condition
// holds, so the full 20 seconds pass only when a test fails.
constexpr int kWaitMs = 20000;

// Runs one worker against url to its end; what it found, after checking it freed itself.
std::string RunWorker(const std::string& url)
{
    auto* worker = new TMUpdateThread(url, "tovrel");
    // The worker is never deleted here. QPointer turns null when the object it watches is
    // destroyed, which is how the second wait sees that the worker freed itself.
    QPointer<TMUpdateThread> alive(worker);
    std::optional<std::string> found;
    // The version is copied out as text during the callback, because FoundVersion belongs to the
    // worker and cannot be read once that is gone.
    worker->SetOnTerminate([&found](TObject* Sender) {
        found = static_cast<TMUpdateThread*>(Sender)->FoundVersion->GetVerStr();
    });
    worker->Resume();
    EXPECT_TRUE(QTest::qWaitFor([&] { return found.has_value(); }, kWaitMs));
    EXPECT_TRUE(QTest::qWaitFor([&] { return alive.isNull(); }, kWaitMs)) << "worker not freed";
    return found.value_or("<no completion>");
}

// The expected text is in the layout GetVerStr writes, with the second and fourth numbers padded
// to two digits: a page listing 1,2,3,4 gives "1,02,3,04".
struct PageCase {
    const char* name;
    QByteArray page;
    const char* found;
};

class UpdatePage : public ::testing::TestWithParam<PageCase> {};

TEST_P(UpdatePage, FindsTheFirstLineForTheName)
{
    PageServer server;
    server.Serve("/update/qev.htm", 200, GetParam().page);
    EXPECT_EQ(RunWorker(server.Url("/update/qev.htm")), GetParam().found);
    EXPECT_EQ(server.Requests(), 1);
}

INSTANTIATE_TEST_SUITE_P(Pages, UpdatePage,
    ::testing::Values(
        PageCase{"Listed", "<html>\r\nother=5,0,0,0\r\ntovrel=1,00,4,1300\r\n</html>", "1,00,4,1300"},
        PageCase{"NameInCapitals", "TOVREL=9,0,0,0", "9,00,0,00"},
        PageCase{"BlankBeforeName", " tovrel=9,0,0,0", "0,00,0,00"},
        PageCase{"BlankBeforeEquals", "tovrel =9,0,0,0", "0,00,0,00"},
        PageCase{"BlanksAroundEquals", "tovrel = 9,0,0,0", "0,00,0,00"},
        PageCase{"OnlyTheFirstOfTwoLines", "tovrel=2,0,0,0\ntovrel=3,0,0,0", "2,00,0,00"},
        PageCase{"Dots", "tovrel=9.0.0.0", "0,00,0,00"},
        PageCase{"LineBreakTagAfterVersion", "tovrel=1,00,4,1300<br>\r\n", "1,00,4,00"},
        PageCase{"LoneCrAndLfBreakLines", "a=1\rb=2\ntovrel=1,2,3,4\rc=3", "1,02,3,04"},
        PageCase{"LongerName", "tovrel2=5,0,0,0\ntovrel=6,0,0,0", "6,00,0,00"},
        PageCase{"EmptyValue", "tovrel=", "0,00,0,00"},
        PageCase{"PageEndsAtNul", QByteArray("x=1\n\0tovrel=5,0,0,0", 20), "0,00,0,00"},
        PageCase{"NoEntry", "nothing here", "0,00,0,00"}),
    [](const auto& info) { return std::string(info.param.name); });

struct FailureCase {
    const char* name;
    int status;
    QByteArray headers;
};

class FailedFetch : public ::testing::TestWithParam<FailureCase> {};

// Both pages list 9,0,0,0, so a body accepted in spite of its status, or a redirect that was
// followed, would show up as "9,00,0,00" instead of zeros.
TEST_P(FailedFetch, FindsNothing)
{
    PageServer server;
    server.Serve("/newer.htm", 200, "tovrel=9,0,0,0");
    server.Serve("/update/qev.htm", GetParam().status, "tovrel=9,0,0,0", GetParam().headers);
    EXPECT_EQ(RunWorker(server.Url("/update/qev.htm")), "0,00,0,00");
    EXPECT_EQ(server.Requests(), 1) << "a redirect must not be followed";
}

INSTANTIATE_TEST_SUITE_P(Statuses, FailedFetch,
    ::testing::Values(FailureCase{"NotFound", 404, {}}, FailureCase{"ServerError", 500, {}},
                      FailureCase{"Redirect", 302, "Location: /newer.htm\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// Here no HTTP answer exists at all, yet the worker must still report completion with an all-zero
// version and then free itself; RunWorker checks both.
TEST(FailedFetch, UnreachablePortFindsNothingAndFreesTheWorker)
{
    EXPECT_EQ(RunWorker("http://127.0.0.1:" + std::to_string(UnusedPort()) + "/update/qev.htm"), "0,00,0,00");
}

struct CompareCase {
    const char* listed;
    bool raised;
};

class CheckDone : public ::testing::TestWithParam<CompareCase> {};

// CheckDone is called directly with a worker that is never resumed, so no network or event loop
// takes part. The handler must receive the checker as sender, not the worker that finished.
TEST_P(CheckDone, RaisesOnlyForANewerVersionThanTheExecutable)
{
    TMUpdateChecker checker(nullptr);
    std::vector<TObject*> senders;
    checker.SetOnCheckDone([&senders](TObject* Sender) { senders.push_back(Sender); });
    TMUpdateThread finished("", "tovrel");
    finished.FoundVersion->SetVerStr(GetParam().listed);
    checker.CheckDone(&finished);
    EXPECT_EQ(senders, GetParam().raised ? std::vector<TObject*>{&checker} : std::vector<TObject*>{});
}

// The program's own version is 1.0.4.1208. An equal version raises nothing, and the leftmost
// differing number decides: 1,01,0,0 is newer although its last two numbers are smaller.
INSTANTIATE_TEST_SUITE_P(AgainstExecutable1_0_4_1208, CheckDone,
    ::testing::Values(CompareCase{"1,00,4,1208", false}, CompareCase{"1,00,4,1209", true},
                      CompareCase{"1,00,4,1207", false}, CompareCase{"1,01,0,0", true},
                      CompareCase{"0,00,0,00", false}, CompareCase{"2,0,0,0", true}),
    [](const auto& info) {
        std::string name = info.param.listed;
        // GoogleTest allows only letters, digits and underscores in these names, so "1,00,4,1209"
        // becomes "Listed_1_00_4_1209".
        std::replace(name.begin(), name.end(), ',', '_');
        return "Listed_" + name;
    });

class Checker : public ::testing::Test {
protected:
    // The page lists build 1209, one above this program's 1208, so a completed check raises the
    // event. The member initialisers below have already run when this body starts, so checker and
    // server are usable here.
    Checker()
    {
        server.Serve("/update/qev.htm", 200, "tovrel=1,00,4,1209\r\n");
        checker->SetURL(server.Url("/update/qev.htm"));
        checker->SetSoftwareName("tovrel");
        checker->SetOnCheckDone([this](TObject* Sender) {
            EXPECT_EQ(Sender, checker);
            ++events;
        });
    }
    // Deleting in the destructor body ends the checker while server and events still exist. A test
    // that deletes it early must set the pointer to null, which makes this delete do nothing.
    ~Checker() override { delete checker; }

    PageServer server;
    TMUpdateChecker* checker = new TMUpdateChecker(nullptr);
    int events = 0;
};

// Connections are counted rather than requests, so even opening a socket without asking for a page
// would fail the first half.
TEST_F(Checker, WithoutAutoCheckFetchesNothingUntilCheckNow)
{
    checker->Loaded();
    QTest::qWait(300);
    EXPECT_EQ(server.Connections(), 0);

    checker->CheckNow();
    EXPECT_TRUE(QTest::qWaitFor([&] { return events == 1; }, kWaitMs));
    EXPECT_EQ(server.Requests(), 1);
}

TEST_F(Checker, AutoCheckStartsWhenLoaded)
{
    checker->SetAutoCheck(true);
    checker->Loaded();
    EXPECT_TRUE(QTest::qWaitFor([&] { return events == 1; }, kWaitMs));
}

// The second call comes before events are processed for the first, so it must neither be dropped
// nor replace the check in progress: two requests, two events.
TEST_F(Checker, EachCheckNowIsAnIndependentCheck)
{
    checker->CheckNow();
    checker->CheckNow();
    EXPECT_TRUE(QTest::qWaitFor([&] { return events == 2; }, kWaitMs));
    EXPECT_EQ(server.Requests(), 2);
}

TEST_F(Checker, CompletionArrivesInsideAModalLoop)
{
    QDialog dialog;
    // This replaces the fixture's handler. Rejecting the dialog from inside the event is what ends
    // exec(), so the event has to be delivered by the dialog's own loop; the timer below only
    // keeps a missing event from blocking the test for good.
    checker->SetOnCheckDone([&](TObject*) {
        ++events;
        dialog.reject();
    });
    QTimer::singleShot(kWaitMs, &dialog, &QDialog::reject);
    checker->CheckNow();
    dialog.exec();
    EXPECT_EQ(events, 1);
}

TEST_F(Checker, DestroyedWhileTheWorkerRunsIsNeverCalled)
{
    // Holding the answer and waiting for the request to arrive pins the worker in mid-fetch, so
    // the checker is certain to be destroyed before the completion.
    server.Hold(true);
    checker->CheckNow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.Requests() == 1; }, kWaitMs));
    delete checker;
    checker = nullptr;
    server.Hold(false);
    // The worker now finishes with a newer version; its completion must find no checker.
    EXPECT_TRUE(QTest::qWaitFor([] { return TMUpdateThread::Alive() == 0; }, kWaitMs)) << "the worker never ended";
    EXPECT_EQ(events, 0);
}

// The server runs on its own thread, so a CheckNow that waited for the page would come back only
// when the fetch had ended and the connection was closed.
TEST(SilentServer, CheckNowReturnsWhileTheServerStillHoldsTheRequest)
{
    ThreadServer server(ThreadServer::Mode::Silent);
    TMUpdateChecker checker(nullptr);
    int events = 0;
    checker.SetURL(server.Url("/update/qev.htm"));
    checker.SetSoftwareName("tovrel");
    checker.SetOnCheckDone([&events](TObject*) { ++events; });

    checker.CheckNow();
    // The request count shows that the fetch really started. With the connection still open and no
    // event raised, CheckNow must have returned before the fetch ended.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.Requests() == 1; }, kWaitMs));
    EXPECT_TRUE(server.ClientConnected()) << "the fetch had already ended";
    EXPECT_EQ(events, 0);
}

}  // namespace
