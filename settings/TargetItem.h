#pragma once
// One save target, as the settings file and the Options dialog's rows hold it.
#include <string>

struct TargetItem {
    std::string Name;     // 8-bit text in the system code page
    std::string Path = ".";
    int Type = 0;         // 0 TEXT, 1 HTML; other values save neither
    std::string Info;     // "U": also keep the link, "T": also keep the text or HTML, when files come too
};
