/*
 * Gives out format ids by position in a table guarded by a mutex: the first name gets 0xC000, the
 * third 0xC002. Entries are never removed, so an id keeps its meaning until the process ends.
 */
#include "platform/winapi/Clipboard.h"

#include <strings.h>

#include <mutex>
#include <string>
#include <vector>

namespace {

constexpr UINT kFirstRegisteredFormat = 0xC000;
constexpr UINT kLastRegisteredFormat = 0xFFFF;

}  // namespace

UINT RegisterClipboardFormatA(const char* name)
{
    if (!name || !*name)
        return 0;
    static std::mutex mutex;
    static std::vector<std::string> names;
    std::lock_guard lock(mutex);
    for (std::size_t i = 0; i < names.size(); ++i)
        if (strcasecmp(names[i].c_str(), name) == 0)
            return kFirstRegisteredFormat + static_cast<UINT>(i);
    // With 16384 names the next id would be 0x10000, past the range, so 0 reports failure.
    if (kFirstRegisteredFormat + names.size() > kLastRegisteredFormat)
        return 0;
    names.emplace_back(name);
    return kFirstRegisteredFormat + static_cast<UINT>(names.size() - 1);
}
