// dropbasket-http-get URL: one HttpGet in a process of its own, so the program that asks never
// maps the HTTP and TLS libraries. The body goes to stdout; a failure's text to stderr, status 1.
#include <sys/prctl.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "helper/http-get/HttpGet.h"

namespace {

// Test-only: DROPBASKET_HTTP_GET_LIMIT_MS shortens the overall limit so a test can reach it in
// a moment instead of half a minute. Nothing else sets it.
std::chrono::milliseconds OverallLimit()
{
    const char* set = std::getenv("DROPBASKET_HTTP_GET_LIMIT_MS");
    char* end = nullptr;
    const long ms = set ? std::strtol(set, &end, 10) : 0;
    if (ms > 0 && end && *end == '\0')
        return std::chrono::milliseconds(ms);
    return platform::kHttpOverallLimit;
}

}  // namespace

int main(int argc, char** argv)
{
    // Ends with the thread that waits for it, whatever way that thread's program ends.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (argc != 2) {
        std::fputs("usage: dropbasket-http-get URL\n", stderr);
        return 2;
    }
    try {
        const std::string body = platform::HttpGet(argv[1], OverallLimit());
        if (std::fwrite(body.data(), 1, body.size(), stdout) != body.size() || std::fflush(stdout) != 0)
            return 1;
    } catch (const std::exception& e) {
        std::fputs(e.what(), stderr);
        return 1;
    }
    return 0;
}
