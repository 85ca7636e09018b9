#pragma once
// `dropbasket open-url FILE`: opens the address of an Internet Shortcut (.url) in the desktop's
// web browser, as a double-click on a saved link does.
#include <functional>
#include <optional>
#include <string_view>

#include <QUrl>

extern const char kOpenUrlUsage[];

// The URL= value of the shortcut's [InternetShortcut] section (names in any case; lines end in
// CR LF, CR or LF), in the system code page; nothing when there is none.
std::optional<QUrl> ShortcutUrl(std::string_view shortcut);

// Only web, file-transfer and mail addresses are handed to the browser: a shortcut may come from
// anywhere, and other schemes (file:, javascript:, a desktop's own handlers) would run or open
// things on this machine.
bool IsOpenableUrl(const QUrl& url);

// Opens the shortcut's address with xdg-open and exits 0; a shortcut without an address, or one
// of another scheme, is refused with a message (on standard error, and in a box when there is a
// display, after speak has installed the interface language) and exits 1, as does a file that
// cannot be read; 2 for a bad command line. Gets the whole command line: "dropbasket open-url FILE".
int RunOpenUrl(int& argc, char** argv, const std::function<void()>& speak = {});
