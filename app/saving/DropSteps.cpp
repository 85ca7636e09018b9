/*
 * Works out which saving steps a drop takes from its types and the target's Type and Info, and the
 * folder they save into.
 */
#include "app/saving/DropSteps.h"

#include "platform/posix/Exception.h"

DropSteps StepsFor(TMDropTypes types, const TargetItem& target)
{
    const bool withFiles = types.Contains(dtFiles);
    // Info matters only when files are dropped: files with a URL and Info "T" give files but no
    // link, while a URL without files keeps its link whatever Info holds.
    const bool keepLink = !withFiles || target.Info.find('U') != std::string::npos;
    const bool keepText = !withFiles || target.Info.find('T') != std::string::npos;
    // An HTML target given text without a page saves the text as a TEXT target would, rather
    // than nothing.
    const bool textTarget = target.Type == 0 || (target.Type == 1 && !types.Contains(dtHTML));
    return DropSteps{
        .link = types.Contains(dtURL) && keepLink,
        .text = textTarget && (types.Contains(dtText) || types.Contains(dtUnicodeText)) && keepText,
        .html = target.Type == 1 && types.Contains(dtHTML) && keepText,
        .files = withFiles,
    };
}

std::string SaveFolder(const TargetItem& target)
{
    if (target.Path.empty())
        throw platform::Exception("The save target has no folder");
    std::string folder = target.Path;
    // Path "/" becomes "", so adding "/" and a name still gives a path at the root.
    if (folder.back() == '/')
        folder.pop_back();
    return folder;
}
