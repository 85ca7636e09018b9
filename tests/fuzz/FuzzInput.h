#pragma once
// Helpers shared by the harnesses: the input as text, and as several parts.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

inline std::string InputText(const std::uint8_t* data, std::size_t size)
{
    return std::string(reinterpret_cast<const char*>(data), size);
}

// The input cut at each "\x1F\x1F" (so seeds stay readable), up to count parts; missing parts are empty.
inline std::vector<std::string> InputParts(const std::uint8_t* data, std::size_t size, std::size_t count)
{
    std::vector<std::string> parts(count);
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::size_t start = 0;
    for (std::size_t i = 0; i < count && start <= text.size(); ++i) {
        std::size_t end = i + 1 == count ? std::string_view::npos : text.find("\x1F\x1F", start);
        if (end == std::string_view::npos) {
            parts[i] = std::string(text.substr(start));
            break;
        }
        parts[i] = std::string(text.substr(start, end - start));
        start = end + 2;
    }
    return parts;
}
