#pragma once
// What the basket tells about where it saves and what a drop saved: the saved top-level paths,
// and the texts of the tooltip and the notification.
#include <QDateTime>
#include <QString>

#include <string>
#include <vector>

#include "app/saving/SavedPaths.h"
#include "settings/TargetItem.h"

struct DropSummary {
    // What the drop put straight into the target's folder, in order: the file system's bytes,
    // which need not be text.
    std::vector<std::string> paths;
    QString targetName;
    QString targetFolder;  // as shown: the home folder as "~"
};

DropSummary SummarizeDrop(const TargetItem& target, const std::vector<std::string>& written);

// A folder as the user reads it: its absolute path, with the home folder shown as "~".
QString ShownFolder(const std::string& folder);

// "a.txt" for one saved entry, "3 个文件" for several.
QString SavedWhat(const DropSummary& drop);
// "保存到 文本（~/Notes）"
QString TargetTip(const TargetItem& target);
// "已保存 a.txt 到 文本（~/Notes），14:03"
QString LastDropTip(const DropSummary& drop, const QDateTime& at);
