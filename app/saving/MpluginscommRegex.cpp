// GetRegexCapture of Mpluginscomm, apart from the naming rules: a program that saves only text
// then needs no regular expression library.
#include "app/saving/Mpluginscomm.h"

#include <boost/regex.hpp>

#include <algorithm>
#include <exception>

std::string GetRegexCapture(std::string_view text, const std::string& pattern)
{
    try {
        boost::regex re(pattern, boost::regex::perl | boost::regex::icase);
        const char* first = text.data() ? text.data() : "";
        const char* last = first + std::min(text.find('\0'), text.size());
        boost::cregex_token_iterator tokens(first, last, re, 1);
        if (tokens == boost::cregex_token_iterator())
            return {};
        return tokens->str();
    } catch (const std::exception&) {
        return {};
    }
}
