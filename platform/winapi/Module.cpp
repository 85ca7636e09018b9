#include "platform/winapi/Module.h"

#include "platform/posix/Environment.h"

#include <cstring>
#include <string>
#include <string_view>

namespace {

struct LanguageEntry {
    std::string_view locale;  // language, or language_TERRITORY
    LANGID id;
};

// A language without a known territory takes its first entry.
constexpr LanguageEntry kLanguages[] = {
    {"zh_CN", 0x0804}, {"zh_TW", 0x0404}, {"zh_HK", 0x0C04}, {"zh_SG", 0x1004}, {"zh_MO", 0x1404},
    {"en_US", 0x0409}, {"en_GB", 0x0809}, {"en_AU", 0x0C09}, {"en_CA", 0x1009},
    {"de_DE", 0x0407}, {"de_AT", 0x0C07}, {"de_CH", 0x0807},
    {"fr_FR", 0x040C}, {"fr_CA", 0x0C0C}, {"fr_BE", 0x080C}, {"fr_CH", 0x100C},
    {"es_ES", 0x0C0A}, {"es_MX", 0x080A}, {"it_IT", 0x0410}, {"pt_BR", 0x0416}, {"pt_PT", 0x0816},
    {"nl_NL", 0x0413}, {"ru_RU", 0x0419}, {"pl_PL", 0x0415}, {"cs_CZ", 0x0405}, {"sv_SE", 0x041D},
    {"da_DK", 0x0406}, {"fi_FI", 0x040B}, {"nb_NO", 0x0414}, {"tr_TR", 0x041F}, {"el_GR", 0x0408},
    {"hu_HU", 0x040E}, {"uk_UA", 0x0422}, {"ja_JP", 0x0411}, {"ko_KR", 0x0412}, {"th_TH", 0x041E},
    {"vi_VN", 0x042A}, {"id_ID", 0x0421}, {"ar_SA", 0x0401}, {"he_IL", 0x040D}, {"hi_IN", 0x0439},
};

constexpr LANGID kEnglishUs = 0x0409;

// The running image itself: it stays readable when its file is replaced or removed, while the
// path it links to then ends in " (deleted)" or names the new file.
constexpr char kOwnImage[] = "/proc/self/exe";

std::string LocaleName()
{
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        if (std::string value = platform::EnvironmentValue(var); !value.empty())
            return value;
    }
    return "C";
}

}  // namespace

DWORD GetModuleFileNameA(HMODULE module, char* buffer, DWORD size)
{
    if (module != nullptr || !buffer || size == 0)
        return 0;
    const DWORD length = sizeof kOwnImage - 1;
    if (length >= size) {
        std::memcpy(buffer, kOwnImage, size - 1);
        buffer[size - 1] = '\0';
        return size;
    }
    std::memcpy(buffer, kOwnImage, length + 1);
    return length;
}

LANGID GetSystemDefaultLangID()
{
    std::string name = LocaleName();
    name = name.substr(0, name.find_first_of(".@"));  // zh_CN.GBK, sr_RS@latin
    const std::string_view language = std::string_view(name).substr(0, name.find('_'));
    for (const LanguageEntry& e : kLanguages)
        if (e.locale == name)
            return e.id;
    for (const LanguageEntry& e : kLanguages)
        if (e.locale.substr(0, e.locale.find('_')) == language)
            return e.id;
    return kEnglishUs;
}
