#pragma once
// Local paths of file: URIs, as the file system's own bytes: percent escapes are decoded
// straight into bytes, never through a character set, so any name a file manager lists
// (not valid UTF-8, or in another locale's encoding) reaches the same file.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The path of a file: URI naming this machine (no host, "localhost" or this host's name);
// nothing for any other URI, a path that is not absolute or one holding an escaped NUL.
std::optional<std::string> LocalFilePath(std::string_view uri);

// The file: URI of an absolute path, percent-encoded from its bytes (all but letters, digits,
// "-._~" and "/"), so a name that is not UTF-8 reaches the program it is handed to unchanged.
std::string FileUriOf(std::string_view path);

// The local paths of a text/uri-list payload (UTF-8 bytes, or UTF-16 as some sources send
// it), in order; comments and other URIs left out.
std::vector<std::string> LocalFilePaths(std::string_view uriList);

}  // namespace platform
