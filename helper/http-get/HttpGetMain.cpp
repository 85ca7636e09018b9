// dropbasket-http-get URL: one HttpGet in a process of its own, so the program that asks never
// maps the HTTP and TLS libraries. The body goes to stdout; a failure's text to stderr, status 1.
#include <sys/prctl.h>

#include <csignal>
#include <cstdio>
#include <exception>
#include <string>

#include "helper/http-get/HttpGet.h"

int main(int argc, char** argv)
{
    // Ends with the thread that waits for it, whatever way that thread's program ends.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (argc != 2) {
        std::fputs("usage: dropbasket-http-get URL\n", stderr);
        return 2;
    }
    try {
        const std::string body = platform::HttpGet(argv[1]);
        if (std::fwrite(body.data(), 1, body.size(), stdout) != body.size() || std::fflush(stdout) != 0)
            return 1;
    } catch (const std::exception& e) {
        std::fputs(e.what(), stderr);
        return 1;
    }
    return 0;
}
