#pragma once
// A web-page selection dropped as "HTML Format" clipboard data, saved as the whole document
// under the page's title (or the selection's first words, or a picture's name).
#include <string>

#include "Common/MOleDragDrop.h"
#include "app/saving/NewFiles.h"

struct HtmlClipDocument {
    std::string Document;  // the document's lines, each followed by CR LF, in the system code page
    std::string Name;      // the name it is saved under, before GetValidFileName
};

// Takes raw clipboard data (UTF-8 bytes, header first) apart. A header value that is not a
// number raises platform::Exception with the conversion's message.
HtmlClipDocument ParseHtmlClipData(const std::string& data);

// Fetches the data from the drop and writes the document into folder; answers whether it did.
// A failure after fetching is shown in an error box and answered with false.
bool SaveHtmlClipDocument(IDataObject* aDataObj, TMOleDragDrop& modd, const std::string& folder,
                          const FileSavedEvent& onFileSaved = {});
