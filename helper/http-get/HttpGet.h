#pragma once
// One plain HTTP GET (HTTP/1.1, redirects not followed) of an http or https address.
#include <chrono>
#include <string>

namespace platform {

// The response body, byte for byte. Raises platform::Exception when the address cannot be
// fetched: transport errors, a status outside 2xx (redirects included), a body over 4 MiB,
// a connection that stays silent for a minute, a fetch not done within overallLimit from the
// request to the last byte (a server that trickles bytes for ever).
constexpr std::chrono::seconds kHttpOverallLimit{30};
std::string HttpGet(const std::string& url, std::chrono::milliseconds overallLimit = kHttpOverallLimit);

}  // namespace platform
