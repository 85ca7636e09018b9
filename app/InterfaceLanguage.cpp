/*
 * Picks Chinese or English from an ordered language list and installs the matching translator into
 * the running application. The choice is kept apart from the system locale, so it can be made from
 * any list.
 */
#include "app/InterfaceLanguage.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

InterfaceLanguage ChooseInterfaceLanguage(const QStringList& uiLanguages)
{
    for (const QString& language : uiLanguages) {
        // Prefixes match regional names such as zh-CN. The user's order decides: de, zh-CN gives
        // Chinese, while de alone ends in English below.
        if (language.isEmpty() || language == u"C" || language == u"POSIX" || language.startsWith(u"zh"))
            return InterfaceLanguage::Chinese;
        if (language.startsWith(u"en"))
            return InterfaceLanguage::English;
    }
    return uiLanguages.isEmpty() ? InterfaceLanguage::Chinese : InterfaceLanguage::English;
}

InterfaceLanguage InstallInterfaceLanguage()
{
    const InterfaceLanguage language = ChooseInterfaceLanguage(QLocale::system().uiLanguages());
    // The application owns the translators, so they live as long as the texts they give.
    auto* translator = new QTranslator(QCoreApplication::instance());
    // Chinese loads only Qt's own texts, as the program's source texts are Chinese already.
    const bool loaded = language == InterfaceLanguage::English
                            ? translator->load(QStringLiteral(":/i18n/dropbasket_en.qm"))
                            : translator->load(QStringLiteral("qtbase_zh_CN"),
                                               QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    if (loaded)
        QCoreApplication::installTranslator(translator);
    else
        delete translator;
    return language;
}
