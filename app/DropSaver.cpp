/*
 * Writes one drop into the target's folder as new files, one step for each kind of data wanted.
 * SaveDrop chooses the kinds from what the drop offers and from the target's Type and Info, then
 * runs the link first, text or HTML next and files last. Written paths are reported through
 * onFileSaved as they come. An exception from one step skips the steps after it.
 */
#include "app/DropSaver.h"

#include "app/HtmlClipDocument.h"
#include "app/Mpluginscomm.h"
#include "app/TextLines.h"
#include "platform/Exception.h"

namespace {

struct DropContext {
    IDataObject* dataObj;
    TMOleDragDrop& modd;
    std::string folder;
    const FileSavedEvent& onFileSaved;

    void Saved(const std::string& path) const
    {
        if (onFileSaved)
            onFileSaved(path);
    }
};

void SaveLink(const DropContext& drop)
{
    std::string link;
    drop.modd.GetDropData(drop.dataObj, dtURL, link);
    // The host, up to the next slash, gives the file its name; the whole link goes inside it.
    const std::string host = GetRegexCapture(link, "://([^/]*)/?");
    drop.Saved(WriteNewFile(drop.folder + "/" + host + ".url", "[InternetShortcut]\r\nURL=" + link + "\r\n"));
}

void SaveText(const DropContext& drop, TMDropTypes types)
{
    // Text offered only as Unicode arrives converted to the system code page.
    std::string text;
    drop.modd.GetDropData(drop.dataObj, types.Contains(dtText) ? dtText : dtUnicodeText, text);
    const std::string_view lines = TextUpToNul(text);
    if (lines.empty())
        throw platform::Exception("The dropped text is empty");
    const std::string name = GetValidFileName(FirstLine(lines));
    // Line ends are rewritten on the way to the file: a big text is never copied.
    drop.Saved(WriteNewFile(drop.folder + "/" + name + ".txt",
                            [lines](const ByteSink& sink) { ForEachCrLfPiece(lines, sink); }));
}

void CopyFiles(const DropContext& drop)
{
    TStrings files;
    drop.modd.GetDropData(drop.dataObj, dtFiles, &files);
    for (const std::string& file : files) {
        // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole text is the
        // name.
        const std::string name = file.substr(file.rfind('/') + 1);
        if (auto copy = CopyToNewFile(file, drop.folder + "/" + name))
            drop.Saved(*copy);
    }
}

}  // namespace

bool SaveDrop(IDataObject* aDataObj, TMDropTypes aDropTypes, TMOleDragDrop& modd, const TargetItem& target,
              const FileSavedEvent& onFileSaved)
{
    if (target.Path.empty())
        throw platform::Exception("The save target has no folder");
    DropContext drop{aDataObj, modd, target.Path, onFileSaved};
    // Avoids a double slash in the paths built later: /a/ becomes /a, and / becomes empty, which
    // still gives /name.
    if (drop.folder.back() == '/')
        drop.folder.pop_back();

    const bool withFiles = aDropTypes.Contains(dtFiles);
    // Without files, link and text are both kept; with files, each needs its letter in Info. For
    // files plus a link and text with Info "T", the link is skipped and the text kept.
    const bool keepLink = !withFiles || target.Info.find('U') != std::string::npos;
    const bool keepText = !withFiles || target.Info.find('T') != std::string::npos;
    bool saved = false;

    if (aDropTypes.Contains(dtURL) && keepLink) {
        SaveLink(drop);
        saved = true;
    }
    if (target.Type == 0 && (aDropTypes.Contains(dtText) || aDropTypes.Contains(dtUnicodeText)) && keepText) {
        SaveText(drop, aDropTypes);
        saved = true;
    }
    if (target.Type == 1 && aDropTypes.Contains(dtHTML) && keepText && SaveHtmlClipDocument(aDataObj, modd, drop.folder, onFileSaved))
        saved = true;
    if (withFiles) {
        CopyFiles(drop);
        saved = true;
    }
    return saved;
}
