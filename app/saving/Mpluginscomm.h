#pragma once
// Turning what was dropped into file names. Texts and paths are 8-bit text in the given
// code page; paths are in Linux form ("/" separates folders).
#include <optional>
#include <string>
#include <string_view>

#include "platform/winapi/CodePage.h"
#include "platform/posix/ExclusiveFile.h"

// At most 32 UTF-16 units of text, with look-alikes for the characters file names cannot hold,
// without control characters (a tab becomes a space), never beginning or ending with white
// space.
std::string GetValidFileName(std::string_view text, const platform::CodePage& cp = platform::SystemCodePage());

// The name a file the basket makes itself is saved under, so that no file manager hides it:
// a leading "." becomes the full-width "．", and a name with nothing in it becomes "未命名".
std::string VisibleFileName(const std::string& name, const platform::CodePage& cp = platform::SystemCodePage());

// text without control characters (a tab becomes a space) or spaces at either end, for names
// taken as they stand, such as a link's host.
std::string WithoutControls(std::string_view text);

// path, or the first of path with "(1)", "(2)", ... before its extension that no file occupies.
std::string GetUniqueFileName(const std::string& path, const platform::CodePage& cp = platform::SystemCodePage());

// path without its extension: from the last "." after the last "/", "\" and ":" on.
std::string StripExtension(const std::string& path, const platform::CodePage& cp = platform::SystemCodePage());

// First capture group of the leftmost match (perl syntax, case-insensitive), or empty text
// for no match, a group that took no part, or any failure of the engine. The text counts
// up to its first NUL; every byte is one character.
std::string GetRegexCapture(std::string_view text, const std::string& pattern);

// The names to try, in order, for a new file or folder at path: path, then path with "(1)",
// "(2)", ... before its extension. A name longer than the file system takes (255 bytes) is cut
// on a character boundary before its extension and "(n)".
platform::ExclusiveFile::Names UniqueNames(const std::string& path,
                                           const platform::CodePage& cp = platform::SystemCodePage());

// A new file, named when closed with the first of UniqueNames(path) that is free then, so a
// file appearing after the test is skipped rather than overwritten. Raises "Cannot create file
// <path>" when the file cannot be created at all.
platform::ExclusiveFile CreateUniqueFile(const std::string& path, unsigned mode = 0666,
                                         const platform::CodePage& cp = platform::SystemCodePage());
