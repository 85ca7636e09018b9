#pragma once
// Small common pieces: work areas, file version values.
#include <cstdint>
#include <optional>
#include <string>

struct TRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    friend bool operator==(const TRect&, const TRect&) = default;
};

// The part of a screenWidth × screenHeight screen that a taskbar with the given rectangle leaves free;
// the whole screen when there is no taskbar.
TRect VisibleRectFor(const std::optional<TRect>& taskbar, int screenWidth, int screenHeight);

// A four-part version: read from a file's version block, parsed from text, printed, compared.
class TMFileVersion {
public:
    TMFileVersion() = default;
    virtual ~TMFileVersion() = default;

    // 0,0,0,0 for a missing file, 0,0,0,1 for a file without a readable version block.
    void GetVersionFromFile(const std::string& fileName);
    // 1 when this is newer than other, -1 when older, 0 when equal; each pair of parts is
    // packed with OR, so parts outside 0..65535 spill into their neighbour.
    int Compare(const TMFileVersion& other) const;
    std::string GetVerStr() const;
    // Comma-text items 0..3 as integers; the first item that does not convert ends the parse.
    void SetVerStr(const std::string& text);

    std::int32_t Major = 0;
    std::int32_t Minor = 0;
    std::int32_t Release = 0;
    std::int32_t Build = 0;
};
