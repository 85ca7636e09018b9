// The one HTTP GET against servers on 127.0.0.1 that run on their own thread, since it blocks.
#include "helper/http-get/HttpGet.h"

#include "platform/posix/Exception.h"
#include "support/ThreadServer.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

constexpr std::size_t kBodyCap = 4 * 1024 * 1024;

TEST(HttpGet, ABodyUpTo4MiBArrivesWholeOneByteMoreFails)
{
    const std::string atCap(kBodyCap, 'a');
    ThreadServer whole(ThreadServer::Mode::Answer, OkResponse(atCap));
    EXPECT_EQ(platform::HttpGet(whole.Url("/page")), atCap);

    ThreadServer over(ThreadServer::Mode::Answer, OkResponse(atCap + 'b'));
    EXPECT_THROW(platform::HttpGet(over.Url("/page")), platform::Exception);
}

TEST(HttpGet, OnlyHttpAndHttpsAddressesAreFetched)
{
    ThreadServer server(ThreadServer::Mode::Answer, OkResponse("tovrel=9,0,0,0"));
    const std::string port = server.Url("").substr(std::string("http://127.0.0.1:").size());
    for (const std::string url : {"ftp://127.0.0.1:" + port + "/page", "gopher://127.0.0.1:" + port + "/page",
                                  "dict://127.0.0.1:" + port + "/page", "telnet://127.0.0.1:" + port,
                                  std::string("file:///etc/hostname")}) {
        EXPECT_THROW(platform::HttpGet(url), platform::Exception) << url;
    }
    EXPECT_EQ(server.Connections(), 0) << "a refused scheme must not connect";
    EXPECT_EQ(platform::HttpGet(server.Url("/page")), "tovrel=9,0,0,0") << "the server itself answers";
}

// A page that trickles a byte every 100 ms for ever passes the stall check; the overall limit
// ends the fetch while the server is still sending.
TEST(HttpGet, ATricklingServerIsCutOffAtTheOverallLimit)
{
    ThreadServer server(ThreadServer::Mode::Trickle);
    try {
        platform::HttpGet(server.Url("/page"), std::chrono::milliseconds(1500));
        ADD_FAILURE() << "the fetch succeeded";
    } catch (const platform::Exception& e) {
        EXPECT_NE(std::string(e.what()).find("timed out"), std::string::npos) << e.what();
    }
    EXPECT_EQ(server.Requests(), 1);
}

}  // namespace
