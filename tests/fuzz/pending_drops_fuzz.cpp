// The history's pending log as a reader takes it in: any bytes, as a crash, a full disk or another
// program may leave them. Every record read back is written and read again unchanged.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "app/history/PendingDrops.h"

namespace {

bool Same(const PendingDrop& a, const PendingDrop& b)
{
    if (a.key != b.key || a.record.timeMs != b.record.timeMs || a.record.target != b.record.target ||
        a.record.folder != b.record.folder || a.record.origin != b.record.origin ||
        a.record.source != b.record.source || a.record.undone != b.record.undone ||
        a.record.paths.size() != b.record.paths.size())
        return false;
    for (std::size_t i = 0; i < a.record.paths.size(); ++i)
        if (a.record.paths[i].path != b.record.paths[i].path || a.record.paths[i].size != b.record.paths[i].size ||
            a.record.paths[i].mtimeNs != b.record.paths[i].mtimeNs)
            return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view log(reinterpret_cast<const char*>(data), size);
    for (const PendingDrop& drop : DecodePendingDrops(log)) {
        const auto again = DecodePendingDrops(EncodePendingDrop(drop));
        if (again.size() != 1 || !Same(again.front(), drop))
            std::abort();
    }
    return 0;
}
