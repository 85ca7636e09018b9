/*
 * Fetches pages through platform::HttpGetViaHelper, which leaves the HTTP work to a separate
 * helper program. A good answer comes back byte for byte, while an HTTP error or a helper that
 * cannot be started raises platform::Exception. The fetch runs on a second thread while the test
 * thread keeps the page server's event loop going.
 */
#include "platform/posix/HttpGetViaHelper.h"

#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <future>
#include <string>

#include "platform/posix/Exception.h"
#include "support/PageServer.h"

namespace {

// The fetch blocks its thread; the loopback server answers from this one's event loop.
std::future<std::string> FetchInBackground(const std::string& url)
{
    return std::async(std::launch::async, [url] { return platform::HttpGetViaHelper(url); });
}

std::string Wait(std::future<std::string>& fetch)
{
    // qWaitFor handles events between polls, which lets the server answer; a plain wait on the
    // future would stall both sides.
    EXPECT_TRUE(QTest::qWaitFor([&] { return fetch.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 30000));
    // Rethrows on this thread what the fetch threw on its own.
    return fetch.get();
}

bool Mapped(const std::string& library)
{
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line))
        if (line.find(library) != std::string::npos)
            return true;
    return false;
}

TEST(HttpGetViaHelper, BringsTheBodyWithoutMappingTheHttpClient)
{
    PageServer server;
    // The length is given because the body holds a zero byte, where a plain C string would end: 16
    // + 1 + 6 + 1 = 24.
    const QByteArray body("tovrel=1.2.3.4\r\n\0binary\xFF", 24);
    server.Serve("/page", 200, body);
    auto fetch = FetchInBackground(server.Url("/page"));
    EXPECT_EQ(Wait(fetch), body.toStdString());
    EXPECT_FALSE(Mapped("libcurl"));
    EXPECT_FALSE(Mapped("libssl"));
}

TEST(HttpGetViaHelper, RaisesTheHelpersFailureText)
{
    PageServer server;
    server.Serve("/missing", 404, "gone");
    const std::string url = server.Url("/missing");
    auto fetch = FetchInBackground(url);
    try {
        Wait(fetch);
        ADD_FAILURE() << "no exception";
    } catch (const platform::Exception& e) {
        EXPECT_EQ(std::string(e.what()), url + ": HTTP status 404");
    }
}

TEST(HttpGetViaHelper, AMissingHelperIsAFailureNamingIt)
{
    const std::string previous = std::getenv("DROPBASKET_HTTP_GET");
    setenv("DROPBASKET_HTTP_GET", "/nonexistent/dropbasket-http-get", 1);
    try {
        // Called directly, as no server on this thread has to answer.
        platform::HttpGetViaHelper("http://127.0.0.1:9/");
        ADD_FAILURE() << "no exception";
    } catch (const platform::Exception& e) {
        EXPECT_NE(std::string(e.what()).find("/nonexistent/dropbasket-http-get"), std::string::npos) << e.what();
    }
    // Put back for the tests that run later in this process.
    setenv("DROPBASKET_HTTP_GET", previous.c_str(), 1);
}

}  // namespace
