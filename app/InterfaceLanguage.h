#pragma once
// The language the basket's window speaks: the Chinese source texts or their English translation.
#include <QStringList>

enum class InterfaceLanguage { Chinese, English };

// The first of the user's interface languages the program has; C, POSIX and none mean the
// source texts, and a language the program lacks falls through to the next or to English.
InterfaceLanguage ChooseInterfaceLanguage(const QStringList& uiLanguages);

// Installs the program's and Qt's own translations for the system locale's languages into the
// running application. The command lines never call it: scripts read their messages as they are.
InterfaceLanguage InstallInterfaceLanguage();
