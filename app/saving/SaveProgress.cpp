/*
 * Turns the counts of files and bytes into a fraction and a line of text. Both first look at
 * totalOpen and leave the totals aside when it is set. Otherwise the fraction goes by one measure,
 * bytes before files, while the text shows both where their totals are known, with ByteSizeText
 * writing the amounts.
 */
#include "app/saving/SaveProgress.h"

#include <algorithm>
#include <cstdio>

#include <QCoreApplication>
#include <QString>

// 512 of 2048 bytes gives 0.25 whatever the file counts; without a byte total, 3 of 10 files gives
// 0.3. With neither total it stays 0, so nothing is divided by zero.
double SaveProgress::Fraction() const
{
    double fraction = 0;
    if (totalOpen)
        return 0;
    if (bytesTotal > 0)
        fraction = static_cast<double>(bytesDone) / static_cast<double>(bytesTotal);
    else if (filesTotal > 0)
        fraction = static_cast<double>(filesDone) / filesTotal;
    return std::clamp(fraction, 0.0, 1.0);
}

std::string ByteSizeText(std::uint64_t bytes)
{
    static const char* const units[] = {"KB", "MB", "GB", "TB"};
    if (bytes < 1024)
        return std::to_string(bytes) + " B";
    double value = static_cast<double>(bytes) / 1024;
    std::size_t unit = 0;
    // 1536 gives "1.5 KB" and 1048576 gives "1.0 MB"; the second test keeps unit inside the table,
    // so larger counts stay in TB.
    while (value >= 1024 && unit + 1 < std::size(units)) {
        value /= 1024;
        ++unit;
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.1f %s", value, units[unit]);
    return text;
}

std::string SaveProgressText(const SaveProgress& progress)
{
    // The command line installs no translator, so it prints the source texts.
    QString text;
    if (progress.totalOpen) {
        text = QCoreApplication::translate("SaveProgress", "正在保存");
        if (progress.filesDone > 0)
            text += QCoreApplication::translate("SaveProgress", "，已保存 %1 个文件").arg(progress.filesDone);
        if (progress.bytesDone > 0)
            text += QCoreApplication::translate("SaveProgress", "，%1")
                        .arg(QString::fromStdString(ByteSizeText(progress.bytesDone)));
        return text.toStdString();
    }
    if (progress.filesTotal > 0) {
        // With 2 of 10 done the third is under way, so 3 is shown; the cap keeps 10 of 10 from
        // reading 11/10.
        const int current = std::min(progress.filesDone + 1, progress.filesTotal);
        text = QCoreApplication::translate("SaveProgress", "正在保存 %1/%2 个文件").arg(current).arg(progress.filesTotal);
    } else {
        text = QCoreApplication::translate("SaveProgress", "正在保存");
    }
    if (progress.bytesTotal > 0)
        text += QCoreApplication::translate("SaveProgress", "，%1 / %2")
                    .arg(QString::fromStdString(ByteSizeText(std::min(progress.bytesDone, progress.bytesTotal))),
                         QString::fromStdString(ByteSizeText(progress.bytesTotal)));
    return text.toStdString();
}
