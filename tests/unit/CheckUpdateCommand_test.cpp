// `dropbasket check-update` against pages served on 127.0.0.1; the built binary is 1.0.0.1 or newer
// and far below 9.
#include <QEventLoop>
#include <QProcess>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/PageServer.h"

namespace {

struct CommandRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// The server answers on this thread's event loop, so the wait must keep it turning.
CommandRun CheckUpdate(const std::string& url)
{
    const char* binary = std::getenv("DROPBASKET_BINARY");
    QProcess process;
    QEventLoop loop;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    process.start(QString::fromLocal8Bit(binary ? binary : "dropbasket"),
                  {"check-update", "--update-url", QString::fromStdString(url)});
    loop.exec();
    CommandRun r;
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished();
        return r;
    }
    r.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    r.out = process.readAllStandardOutput().toStdString();
    r.err = process.readAllStandardError().toStdString();
    return r;
}

struct PageCase {
    const char* name;
    int status;
    const char* body;
    int exitCode;
    const char* out;
    bool reasonOnStderr;
};

class CheckUpdateCommand : public ::testing::TestWithParam<PageCase> {};

TEST_P(CheckUpdateCommand, PrintsTheVerdict)
{
    const PageCase& c = GetParam();
    PageServer server;
    server.Serve("/update/qev.htm", c.status, c.body);
    const CommandRun r = CheckUpdate(server.Url("/update/qev.htm"));
    EXPECT_EQ(r.exitCode, c.exitCode);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(!r.err.empty(), c.reasonOnStderr) << r.err;
}

INSTANTIATE_TEST_SUITE_P(Pages, CheckUpdateCommand,
    ::testing::Values(
        PageCase{"Newer", 200, "other=1,0,0,0\r\nTOVREL=9,0,0,0\r\n", 0, "newer: 9,00,0,00\n", false},
        PageCase{"Older", 200, "tovrel=0,9,0,0\n", 1, "not newer: 0,09,0,00\n", false},
        PageCase{"NotListed", 200, "something=9,0,0,0\n", 1, "not newer\n", true},
        PageCase{"MissingPage", 404, "", 1, "not newer\n", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CheckUpdateCommandFailures, AnUnreachablePageSaysWhy)
{
    const CommandRun r = CheckUpdate("http://127.0.0.1:" + std::to_string(UnusedPort()) + "/update/qev.htm");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "not newer\n");
    EXPECT_NE(r.err.find("127.0.0.1"), std::string::npos) << r.err;
}

}  // namespace
