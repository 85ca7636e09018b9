#pragma once
// 8-bit system-code-page text to and from the QString that widgets show.
#include "platform/winapi/CodePage.h"

#include <QString>

#include <string>
#include <string_view>

namespace platform {

inline QString QStringFromAnsi(std::string_view ansi)
{
    std::u16string wide = AnsiToWide(ansi);
    return QString::fromUtf16(wide.data(), static_cast<qsizetype>(wide.size()));
}

inline std::string AnsiFromQString(const QString& text)
{
    return WideToAnsi(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()),
                                          static_cast<std::size_t>(text.size())));
}

}  // namespace platform
