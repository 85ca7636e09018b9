#pragma once
// The kinds of data a drop can carry, as the drop target component classifies a drag. Apart from
// the component, so that what only judges drop types needs no Qt.
#include <cstdint>
#include <initializer_list>

enum TMDropType : std::uint8_t { dtText, dtUnicodeText, dtURL, dtHTML, dtFiles, dtBitmap };

// A set of drop types in one byte, TMDropType value n being bit n.
class TMDropTypes {
public:
    constexpr TMDropTypes() = default;
    constexpr TMDropTypes(std::initializer_list<TMDropType> types)
    {
        for (TMDropType type : types)
            *this << type;
    }
    // Adding a value outside the enumeration does nothing.
    constexpr TMDropTypes& operator<<(TMDropType type)
    {
        if (type <= dtBitmap)
            FBits = static_cast<std::uint8_t>(FBits | (1u << type));
        return *this;
    }
    constexpr bool Contains(TMDropType type) const { return type <= dtBitmap && (FBits >> type) & 1u; }
    constexpr bool Empty() const { return FBits == 0; }
    constexpr std::uint8_t Bits() const { return FBits; }
    friend constexpr bool operator==(TMDropTypes, TMDropTypes) = default;

private:
    std::uint8_t FBits = 0;
};
static_assert(sizeof(TMDropTypes) == 1);
