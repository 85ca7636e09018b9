/*
 * Starts from the application's font and swaps the family only if WenQuanYi Zen Hei is installed.
 */
#include "settings/dialogs/DialogFont.h"

#include <QApplication>
#include <QFontDatabase>

QFont DialogFont()
{
    QFont font = QApplication::font();
    if (QFontDatabase::families().contains(QStringLiteral("WenQuanYi Zen Hei")))
        font.setFamily(QStringLiteral("WenQuanYi Zen Hei"));
    font.setPixelSize(12);
    return font;
}
