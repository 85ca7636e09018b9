/*
 * Fetches one address with a blocking libcurl transfer and returns the body. HttpGet makes a fresh
 * handle for each call, and libcurl hands the data piece by piece to AppendBody, which gathers it
 * in HttpGet's local string. The status is checked once the transfer has ended. A failed transfer
 * or a status outside 2xx leaves as an Exception whose text begins with the address.
 */
#include "helper/http-get/HttpGet.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

#include "platform/posix/Exception.h"

namespace platform {
namespace {

constexpr std::size_t kMaxBody = 4 * 1024 * 1024;
// Not a deadline on a slow page, only on one that has stopped answering.
constexpr long kConnectTimeoutSeconds = 30;
constexpr long kStalledSeconds = 60;

struct CurlCleanup {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};

// Tests before it appends, so the body never passes 4194304 bytes: with 4194300 held, a piece of 4
// is taken and one of 5 refused.
std::size_t AppendBody(char* data, std::size_t size, std::size_t count, void* userdata)
{
    auto* body = static_cast<std::string*>(userdata);
    const std::size_t bytes = size * count;
    if (body->size() + bytes > kMaxBody)
        return 0;  // curl reports a write error
    body->append(data, bytes);
    return bytes;
}

}  // namespace

std::string HttpGet(const std::string& url, std::chrono::milliseconds overallLimit)
{
    static std::once_flag initialised;
    // Threads making their first calls together wait here until the one global set-up is done.
    std::call_once(initialised, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

    std::unique_ptr<CURL, CurlCleanup> curl(curl_easy_init());
    if (!curl)
        throw Exception("HTTP client could not be created");
    std::string body;
    char error[CURL_ERROR_SIZE] = "";
    curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(curl.get(), CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl.get(), CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);  // runs on worker threads
    curl_easy_setopt(curl.get(), CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
    curl_easy_setopt(curl.get(), CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_LOW_SPEED_TIME, kStalledSeconds);
    // Counts from start to end of the transfer. To libcurl, 0 means no limit.
    curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT_MS, static_cast<long>(overallLimit.count()));
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, AppendBody);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &body);
    curl_easy_setopt(curl.get(), CURLOPT_ERRORBUFFER, error);

    const CURLcode rc = curl_easy_perform(curl.get());
    // curl may leave the buffer empty, so its general text for the code stands in.
    if (rc != CURLE_OK)
        throw Exception(url + ": " + (*error ? error : curl_easy_strerror(rc)));
    long status = 0;
    curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status);
    if (status < 200 || status > 299)
        throw Exception(url + ": HTTP status " + std::to_string(status));
    return body;
}

}  // namespace platform
