/*
 * Converts the text to UTF-8 first and then escapes it byte by byte, which works because UTF-8
 * never uses a byte below 0x80 inside a longer character.
 */
#include "app/cli/JsonText.h"

#include <cstdio>

#include "platform/winapi/CodePage.h"

std::string JsonString(std::string_view text)
{
    const std::string utf8 = platform::WideToAnsi(platform::AnsiToWide(text), "UTF-8");
    std::string json;
    json.reserve(utf8.size() + 2);
    json += '"';
    for (const char c : utf8) {
        switch (c) {
        case '"': json += "\\\""; break;
        case '\\': json += "\\\\"; break;
        case '\b': json += "\\b"; break;
        case '\f': json += "\\f"; break;
        case '\n': json += "\\n"; break;
        case '\r': json += "\\r"; break;
        case '\t': json += "\\t"; break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                char escape[8];
                std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned char>(c));
                json += escape;
            } else {
                json += c;
            }
        }
    }
    json += '"';
    return json;
}
