/*
 * Turns one drop into files in the target's folder. SaveDrop picks the steps from the drop's types
 * and the target and runs them in order, sharing a DropContext among its helpers. Finished paths
 * go through one counting callback, which gives the final answer. Link and text failures leave by
 * exception, while a file or folder that cannot be copied is reported and the next one follows.
 */
#include "app/saving/DropSaver.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <QCoreApplication>

#include "app/saving/CopyControl.h"
#include "app/saving/FolderCopy.h"
#include "app/saving/HtmlClipDocument.h"
#include "app/saving/Mpluginscomm.h"
#include "app/saving/TextFile.h"
#include "platform/posix/Exception.h"
#include "platform/winapi/CodePage.h"
#include "platform/winapi/MessageBox.h"
#include "platform/winapi/QtAnsi.h"

namespace {

// Holds references to SaveDrop's arguments and locals, so it must not outlive that call.
// onFileSaved is called unchecked because SaveDrop always passes its own counting callback;
// onFileNotSaved may be empty.
struct DropContext {
    IDataObject* dataObj;
    TMOleDragDrop& modd;
    std::string folder;
    const FileSavedEvent& onFileSaved;
    const FileNotSavedEvent& onFileNotSaved;

    void Saved(const std::string& path) const { onFileSaved(path); }
    void NotSaved(const std::string& path, const std::string& reason) const
    {
        if (onFileNotSaved)
            onFileNotSaved(path, reason);
    }
};

void SaveLink(const DropContext& drop)
{
    std::string link;
    drop.modd.GetDropData(drop.dataObj, dtURL, link);
    // A line break in the link would add lines of its own to the shortcut.
    link.resize(std::min(link.find_first_of(std::string("\r\n\0", 3)), link.size()));
    const std::string host = VisibleFileName(WithoutControls(GetRegexCapture(link, "://([^/]*)/?")));
    drop.Saved(WriteNewFile(drop.folder + "/" + host + ".url", "[InternetShortcut]\r\nURL=" + link + "\r\n"));
}

void SaveText(const DropContext& drop, TMDropTypes types)
{
    const auto save = [&drop](std::string_view text) { drop.Saved(WriteTextFile(drop.folder, text)); };
    if (types.Contains(dtText)) {
        // Without readable data an empty text is passed on, so both cases end in WriteTextFile.
        if (!drop.modd.ReadDropBytes(drop.dataObj, dtText, save))
            save({});
        return;
    }
    // Text offered only as Unicode arrives converted to the system code page.
    std::string text;
    drop.modd.GetDropData(drop.dataObj, dtUnicodeText, text);
    save(text);
}

std::string SystemError(int error)
{
    return std::strerror(error);
}

// The folder stands whole under its name, but it was visible there while it was filled.
void TellCopiedInPlace(const std::string& folder)
{
    const std::string text =
        platform::Utf8ToAnsi(folder) + "\n" +
        platform::AnsiFromQString(QCoreApplication::translate(
            "DropSaver", "这里的文件系统在重命名文件夹时会丢失其内容，所以这个文件夹是直接在它的名称下复制的。"));
    MessageBoxA(nullptr, text.c_str(), platform::AnsiFromQString(QCoreApplication::translate("DropSaver", "提示")).c_str(),
                MB_OK | MB_ICONINFORMATION);
}

void CopyFile(const DropContext& drop, const std::string& file)
{
    std::string source = file;
    // "/tmp/docs//" becomes "/tmp/docs", which gives the name "docs"; with the slashes left on,
    // the name would be empty.
    while (source.size() > 1 && source.back() == '/')
        source.pop_back();
    const std::string wanted = drop.folder + "/" + source.substr(source.rfind('/') + 1);
    // Tried as a file first: a folder answers EISDIR, so a dropped file is looked at once.
    if (auto copy = CopyToNewFile(source, wanted)) {
        drop.Saved(*copy);
    } else if (errno != EISDIR) {
        // errno still comes from the failed copy, so no other call may be put between the copy and
        // these branches.
        drop.NotSaved(file, SystemError(errno));
    } else {
        // Names the entry that stopped the folder copy; it is put before the reason unless it is
        // the dropped folder itself.
        std::string failedAt;
        bool inPlace = false;
        if (auto folder = CopyFolderToNew(source, wanted, failedAt, &inPlace)) {
            if (inPlace)
                TellCopiedInPlace(*folder);
            drop.Saved(*folder);
        }
        else
            drop.NotSaved(file, failedAt == source ? SystemError(errno) : failedAt + ": " + SystemError(errno));
    }
}

void CopyFiles(const DropContext& drop)
{
    TStrings files;
    drop.modd.GetDropData(drop.dataObj, dtFiles, &files);
    for (const std::string& file : files) {
        // Raises SaveCancelled between files; those already copied stay.
        StopIfCancelled();
        CopyFile(drop, file);
    }
}

}  // namespace

bool SaveDrop(IDataObject* aDataObj, TMDropTypes aDropTypes, TMOleDragDrop& modd, const TargetItem& target,
              const FileSavedEvent& onFileSaved, const FileNotSavedEvent& onFileNotSaved)
{
    std::size_t written = 0;
    // Counts for every step, including the HTML one, which gets the callback directly instead of
    // the context.
    const FileSavedEvent counted = [&](const std::string& path) {
        ++written;
        if (onFileSaved)
            onFileSaved(path);
    };
    DropContext drop{aDataObj, modd, SaveFolder(target), counted, onFileNotSaved};

    const DropSteps steps = StepsFor(aDropTypes, target);
    // A cancel is looked at before each step and inside the long ones.
    StopIfCancelled();
    if (steps.link)
        SaveLink(drop);
    StopIfCancelled();
    if (steps.text)
        SaveText(drop, aDropTypes);
    StopIfCancelled();
    if (steps.html)
        SaveHtmlClipDocument(aDataObj, modd, drop.folder, counted);
    if (steps.files)
        CopyFiles(drop);
    // True as soon as one file was written, even if others were reported as not saved.
    return written > 0;
}
