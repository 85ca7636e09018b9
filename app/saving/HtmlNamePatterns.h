#pragma once
// The name patterns of an HTML drop, matched in linear time. Each gives exactly the first
// capture of its pattern under Boost's perl syntax (case-insensitive, greedy, "." matching
// line breaks, every byte one character), but a greedy pattern run by a backtracking engine
// gives up on a document of a few dozen kilobytes, and these must name documents of megabytes.
#include <string>
#include <string_view>

// "<title.*>(.*)</title"
std::string CaptureTitle(std::string_view text);
// "img.*\s+src\s*=\s*["'].*/(.*)["']"
std::string CapturePictureAfterSlash(std::string_view text);
// "img.*\s+src\s*=\s*["'](.*)["']"
std::string CapturePictureSource(std::string_view text);

// The first non-empty run of characters between a ">" and the next "<", the text's start
// counting as a ">" and its end as a "<".
std::string FirstTextBetweenTags(std::string_view text);
