// `dropbasket check-update` against pages served on 127.0.0.1; the built binary is 1.0.0.1 or newer
// and far below 9.
#include <QEventLoop>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/PageServer.h"
#include "support/ThreadServer.h"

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

// "--help" answers as for the other commands: the usage on standard output, exit code 0; a bad
// word still gets the usage on standard error and exit code 2.
TEST(CheckUpdateCommandLine, HelpIsTheUsageAndABadWordIsRefused)
{
    const QString binary = QString::fromLocal8Bit(std::getenv("DROPBASKET_BINARY"));
    const std::string usage = "usage: dropbasket check-update [--update-url URL]\n";
    QProcess help;
    help.start(binary, {"check-update", "--help"});
    ASSERT_TRUE(help.waitForFinished(30000));
    EXPECT_EQ(help.exitCode(), 0);
    EXPECT_EQ(help.readAllStandardOutput().toStdString(), usage);

    QProcess bad;
    bad.start(binary, {"check-update", "--update-link", "x"});
    ASSERT_TRUE(bad.waitForFinished(30000));
    EXPECT_EQ(bad.exitCode(), 2);
    EXPECT_EQ(bad.readAllStandardOutput().toStdString(), "");
    EXPECT_EQ(bad.readAllStandardError().toStdString(), usage);
}

// A page trickling a byte every 100 ms for ever once kept the command running for ever; the
// overall limit ends it as a failed fetch. The limit (30 s) is set to 2 s here through the HTTP
// helper's test-only variable; the trickle never pauses long enough to be a stall.
TEST(CheckUpdateCommandFailures, ATricklingPageEndsAtTheLimitAndSaysWhy)
{
    ThreadServer server(ThreadServer::Mode::Trickle);
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DROPBASKET_HTTP_GET_LIMIT_MS", "2000");
    process.setProcessEnvironment(environment);
    const auto started = std::chrono::steady_clock::now();
    process.start(QString::fromLocal8Bit(std::getenv("DROPBASKET_BINARY")),
                  {"check-update", "--update-url", QString::fromStdString(server.Url("/update/qev.htm"))});
    const bool ended = process.waitForFinished(20000);
    const auto took = std::chrono::steady_clock::now() - started;
    if (!ended) {
        process.kill();
        process.waitForFinished();
    }
    ASSERT_TRUE(ended) << "still running after 20 s";
    EXPECT_GE(took, std::chrono::seconds(2)) << "ended before the limit";
    EXPECT_EQ(server.Requests(), 1);
    EXPECT_EQ(process.exitCode(), 1);
    EXPECT_EQ(process.readAllStandardOutput().toStdString(), "not newer\n");
    const std::string err = process.readAllStandardError().toStdString();
    EXPECT_NE(err.find("timed out"), std::string::npos) << err;
}

// The version block is read from the running image, so replacing the program's file while it
// runs (as an upgrade does) changes neither its own version nor the verdict.
TEST(CheckUpdateCommandOwnVersion, IsReadFromTheRunningImageAfterItsFileIsReplaced)
{
    QTemporaryDir dir;
    const QString program = dir.filePath("dropbasket");
    const QFileInfo built(QString::fromLocal8Bit(std::getenv("DROPBASKET_BINARY")));
    ASSERT_TRUE(QFile::copy(built.filePath(), program));
    // The modules the program loads come along, found beside it.
    for (const char* module : {"dropbasket-commands.so", "dropbasket-window.so"})
        ASSERT_TRUE(QFile::copy(built.dir().filePath(module), dir.filePath(module))) << module;
    QProcess version;
    version.start(program, {"--version"});
    ASSERT_TRUE(version.waitForFinished(30000));
    int major = 0, minor = 0, release = 0, build = 0;
    ASSERT_EQ(std::sscanf(version.readAllStandardOutput().constData(), "dropbasket %d.%d.%d.%d", &major, &minor,
                          &release, &build), 4);
    const QByteArray own = QByteArray::number(major) + "," + QByteArray::number(minor) + "," +
                           QByteArray::number(release) + "," + QByteArray::number(build);

    PageServer server;
    server.Serve("/update/qev.htm", 200, "tovrel=" + own + "\r\n");
    server.Hold(true);
    QProcess process;
    process.start(program, {"check-update", "--update-url", QString::fromStdString(server.Url("/update/qev.htm"))});
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.Requests() == 1; }, 30000));

    QFile replacement(dir.filePath("new"));
    ASSERT_TRUE(replacement.open(QIODevice::WriteOnly));
    replacement.write("#!/bin/sh\necho upgraded\n");
    replacement.close();
    ASSERT_EQ(::rename(dir.filePath("new").toLocal8Bit().constData(), program.toLocal8Bit().constData()), 0);
    server.Hold(false);

    ASSERT_TRUE(QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 30000));
    EXPECT_EQ(process.exitCode(), 1) << process.readAllStandardError().toStdString();
    EXPECT_EQ(process.readAllStandardOutput().toStdString().rfind("not newer: ", 0), 0u);
}

}  // namespace
