#pragma once
// One plain HTTP GET (HTTP/1.1, redirects not followed) of an http or https address.
#include <string>

namespace platform {

// The response body, byte for byte. Raises platform::Exception when the address cannot be
// fetched: transport errors, a status outside 2xx (redirects included), a body over 4 MiB,
// a connection that stays silent for a minute.
std::string HttpGet(const std::string& url);

}  // namespace platform
