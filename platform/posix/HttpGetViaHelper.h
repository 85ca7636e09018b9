#pragma once
// HttpGet run by the helper program dropbasket-http-get, waited for by the calling thread.
#include <string>

namespace platform {

// As HttpGet: the body, or platform::Exception with the helper's failure text. The helper is
// $DROPBASKET_HTTP_GET when set, else dropbasket-http-get beside the executable, else in
// ../libexec/dropbasket/ from the executable's folder.
std::string HttpGetViaHelper(const std::string& url);

}  // namespace platform
