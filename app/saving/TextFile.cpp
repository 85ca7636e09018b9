#include "app/saving/TextFile.h"

#include "app/saving/CopyControl.h"
#include "app/saving/Mpluginscomm.h"
#include "app/saving/NewFiles.h"
#include "app/saving/TextLines.h"
#include "platform/posix/Exception.h"

std::string WriteTextFile(const std::string& folder, std::string_view text)
{
    const std::string_view lines = TextUpToNul(text);
    if (lines.empty())
        throw platform::Exception("The dropped text is empty");
    const std::string name = VisibleFileName(GetValidFileName(FirstLine(lines)));
    // Line ends are rewritten on the way to the file: a big text is never copied.
    return WriteNewFile(folder + "/" + name + ".txt", [lines](const ByteSink& sink) {
        CancelPoint cancel;
        ForEachCrLfPiece(lines, [&](std::string_view piece) {
            cancel.Passed(piece.size());
            sink(piece);
        });
    });
}
