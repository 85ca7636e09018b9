// The interface language: which one a locale chooses, and that the basket's menu, the Options dialog
// and a question box then speak only it. Each locale runs in a child of this program, because the
// system locale is read once per process.
#include "app/InterfaceLanguage.h"

#include "app/BasketU.h"
#include "platform/winapi/MessageBox.h"
#include "settings/dialogs/OptionsU.h"
#include "settings/SettingsPath.h"
#include "support/TempFolder.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QTreeWidget>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <utility>

namespace fs = std::filesystem;

namespace {

// One row of the table below: the languages in order of preference, most wanted first, and the
// choice they must lead to.
struct ChoiceCase {
    QStringList uiLanguages;
    InterfaceLanguage expected;
};

TEST(ChooseInterfaceLanguage, FirstLanguageTheProgramHasWins)
{
    // The last two rows show that order decides: "de" is skipped and "zh-CN" taken before "en",
    // while "en-GB" is taken before "zh-CN". The fallbacks differ. No language at all, "C" or
    // "POSIX" gives Chinese, but a real language the program lacks, such as German alone, gives
    // English.
    const ChoiceCase cases[] = {
        {{}, InterfaceLanguage::Chinese},
        {{"C"}, InterfaceLanguage::Chinese},
        {{"POSIX"}, InterfaceLanguage::Chinese},
        {{"zh-CN", "zh-Hans-CN", "zh"}, InterfaceLanguage::Chinese},
        {{"zh-TW", "zh-Hant-TW", "zh"}, InterfaceLanguage::Chinese},
        {{"en-US", "en-Latn-US", "en"}, InterfaceLanguage::English},
        {{"de-DE", "de-Latn-DE", "de"}, InterfaceLanguage::English},
        {{"de", "zh-CN", "en"}, InterfaceLanguage::Chinese},
        {{"fr-FR", "en-GB", "zh-CN"}, InterfaceLanguage::English},
    };
    for (const ChoiceCase& c : cases)
        EXPECT_EQ(ChooseInterfaceLanguage(c.uiLanguages), c.expected) << c.uiLanguages.join(',').toStdString();
}

// Besides the ideographs this covers CJK punctuation and the full-width forms, so an English text
// with one full-width colon left in it counts as Chinese and fails.
const QRegularExpression kHan(QStringLiteral("[\\x{4e00}-\\x{9fff}\\x{3000}-\\x{303f}\\x{ff00}-\\x{ffef}]"));
const QRegularExpression kLatin(QStringLiteral("[A-Za-z]"));

// The texts of one menu or dialog, in the language expected: every text with letters is Chinese
// (has Han characters) or English (has Latin letters and no Han), and no accelerator repeats.
void ExpectOneLanguage(const QString& where, const QStringList& texts, InterfaceLanguage expected)
{
    // Maps each accelerator to the text that took it first. The map lives for one call, so two
    // menus may use the same letter, but two entries of one menu may not.
    std::map<QChar, QString> accelerators;
    for (const QString& text : texts) {
        // Han is tested first because a Chinese text may hold Latin letters too, as in "打开(&O)".
        const bool han = text.contains(kHan);
        if (!han && !text.contains(kLatin))
            continue;  // "+", "↑": no language
        EXPECT_EQ(han, expected == InterfaceLanguage::Chinese) << where.toStdString() << ": " << text.toStdString();
        // The pattern needs a character after the ampersand, so amp + 1 below stays inside the
        // text. In "打开(&O)" amp is 3 and the key becomes 'o'.
        const qsizetype amp = text.indexOf(QRegularExpression(QStringLiteral("&[^&]")));
        if (amp < 0)
            continue;
        // Lower case makes &O and &o the same accelerator.
        const QChar key = text.at(amp + 1).toLower();
        // When the key is taken, emplace changes nothing and returns the earlier entry, which lets
        // the message name both texts.
        const auto [it, fresh] = accelerators.emplace(key, text);
        EXPECT_TRUE(fresh) << where.toStdString() << ": " << text.toStdString() << " and "
                           << it->second.toStdString() << " share &" << QString(key).toStdString();
    }
}

// Goes one level deep: a submenu gives its own title but not its entries, which is why the targets
// menu is checked by a call of its own.
QStringList MenuTexts(const QMenu* menu)
{
    QStringList texts;
    for (const QAction* action : menu->actions())
        if (!action->isSeparator())
            texts << action->text();
    return texts;
}

// findChildren searches the whole tree, so texts in nested and hidden widgets count as well. Empty
// texts may be collected freely, since ExpectOneLanguage passes over whatever has no letters. What
// a user types into an edit field is not gathered.
QStringList DialogTexts(const QWidget* dialog)
{
    QStringList texts{dialog->windowTitle()};
    for (const QLabel* label : dialog->findChildren<QLabel*>())
        texts << label->text();
    for (const QGroupBox* box : dialog->findChildren<QGroupBox*>())
        texts << box->title();
    for (const QAbstractButton* button : dialog->findChildren<QAbstractButton*>())
        texts << button->text() << button->toolTip();
    for (const QTreeWidget* tree : dialog->findChildren<QTreeWidget*>())
        for (int column = 0; column < tree->columnCount(); ++column)
            texts << tree->headerItem()->text(column);
    return texts;
}

// (context, source) of every message of a .ts file, and those whose English is missing or unfinished.
struct Catalogue {
    // The context is part of the key: the same source text in two classes needs two translations,
    // while repeats within one context merge.
    std::set<std::pair<QString, QString>> messages;
    QStringList untranslated;
};

// Relies on the order inside a .ts file: a context's name comes before its messages, and a source
// before its translation. The last name and source read therefore belong to the translation being
// looked at.
Catalogue ReadCatalogue(const fs::path& file)
{
    QFile ts(QString::fromStdString(file.string()));
    EXPECT_TRUE(ts.open(QIODevice::ReadOnly)) << file;
    Catalogue catalogue;
    QXmlStreamReader xml(&ts);
    QString context, source;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == u"name") {
            context = xml.readElementText();
        } else if (xml.name() == u"source") {
            source = xml.readElementText();
            catalogue.messages.emplace(context, source);
        } else if (xml.name() == u"translation") {
            // The attribute has to be read before readElementText(), which moves the reader past
            // the start tag. Any value of "type" counts as not finished.
            const bool finished = xml.attributes().value(QStringLiteral("type")).isEmpty();
            if (!finished || xml.readElementText().trimmed().isEmpty())
                catalogue.untranslated << context + QStringLiteral(": ") + source;
        }
    }
    // atEnd() is also true after a parse error, so this check is what tells a complete read from
    // one that stopped half way.
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return catalogue;
}

// Gathers the sources' texts afresh with lupdate, so a text added without its English shows up
// even before anyone updates the .ts.
TEST(EnglishCatalogue, EverySourceTextHasAFinishedTranslation)
{
    // The environment must name the root of the source tree, as the catalogue and the three source
    // folders are looked up below it.
    const fs::path source = std::getenv("DROPBASKET_SOURCE_DIR");
    const Catalogue committed = ReadCatalogue(source / "translations" / "dropbasket_en.ts");
    EXPECT_TRUE(committed.untranslated.isEmpty()) << committed.untranslated.join('\n').toStdString();

    TempFolder folder;
    const fs::path gathered = folder.Path() / "gathered.ts";
    QProcess lupdate;
    lupdate.setProcessChannelMode(QProcess::MergedChannels);
    QStringList arguments{QStringLiteral("-locations"), QStringLiteral("none"), QStringLiteral("-I"),
                          QString::fromStdString(source.string())};
    for (const char* part : {"app", "settings", "Common"})
        arguments << QString::fromStdString((source / part).string());
    arguments << QStringLiteral("-ts") << QString::fromStdString(gathered.string());
    lupdate.start(QStringLiteral(DROPBASKET_LUPDATE_PATH), arguments);
    // False both when lupdate cannot be started and when it runs past two minutes; either way
    // there is no exit code worth reading.
    ASSERT_TRUE(lupdate.waitForFinished(120000));
    ASSERT_EQ(lupdate.exitCode(), 0) << lupdate.readAll().toStdString();

    const Catalogue found = ReadCatalogue(gathered);
    // Without this, a run that gathered nothing would pass the loop below with no comparison made.
    EXPECT_FALSE(found.messages.empty());
    // Compared in one direction only: a message in the committed file that the sources no longer
    // use is not reported here.
    for (const auto& [context, text] : found.messages)
        EXPECT_TRUE(committed.messages.contains({context, text}))
            << context.toStdString() << ": \"" << text.toStdString() << "\" is not in dropbasket_en.ts";
}

// Runs in the child, under the locale its parent chose; left out of the test list.
TEST(OneLanguage, MenuDialogAndQuestionBox)
{
    // The parent sets this variable, so an ordinary run of the whole program skips the test
    // instead of judging the developer's own locale.
    const char* expectedName = std::getenv("DROPBASKET_TEST_EXPECTS");
    if (!expectedName)
        GTEST_SKIP() << "run by InterfaceLanguageUnder";
    const InterfaceLanguage expected =
        std::string(expectedName) == "English" ? InterfaceLanguage::English : InterfaceLanguage::Chinese;
    // The C library took the locale it was given, not the C locale a missing one falls back to.
    ASSERT_STREQ(std::setlocale(LC_MESSAGES, nullptr), std::getenv("LC_ALL"));
    // Comes before the dialogs are built, because a text fetched through tr() keeps the language
    // in force when it was fetched.
    ASSERT_EQ(InstallInterfaceLanguage(), expected);

    TempFolder folder;
    // Points the settings at a temporary folder, so the dialogs neither read nor change those of
    // the user running the tests.
    SetSettingsFile((folder.Path() / "basket.ini").string());
    {
        TBasketDlg basket;
        ExpectOneLanguage("menu", MenuTexts(basket.PopupMenu1), expected);
        ExpectOneLanguage("targets menu", MenuTexts(basket.miTargets), expected);
    }
    TOptionsDlg options;
    ExpectOneLanguage("Options", DialogTexts(&options), expected);
    // Qt's own menu of an edit field: Undo, Copy, Select All...
    const std::unique_ptr<QMenu> editMenu(options.findChild<QLineEdit*>()->createStandardContextMenu());
    // These texts come from Qt's catalogue, not the program's, so they match only if Qt's
    // translation fits the chosen language too. The caller owns the menu, hence the unique_ptr.
    ExpectOneLanguage("edit field menu", MenuTexts(editMenu.get()), expected);

    // The question of the Delete button, shown as the user sees it and answered No.
    QStringList boxTexts;
    const platform::MessageBoxHook previous =
        platform::SetMessageBoxHook([&](const std::string& text, const std::string& caption, unsigned type) {
            // Queued before the box opens, because ShowMessageBox waits for an answer. The box's
            // own event loop then runs this function, which reads the texts and clicks.
            QTimer::singleShot(0, [&] {
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                if (!box)
                    return;
                boxTexts << box->windowTitle() << box->text();
                for (const QAbstractButton* button : box->buttons())
                    boxTexts << button->text();
                box->button(QMessageBox::No)->click();
            });
            return platform::ShowMessageBox(nullptr, text, caption, type);
        });
    options.btnDelClick(nullptr);
    platform::SetMessageBoxHook(previous);
    SetSettingsFile("");
    // Title, question and two buttons make four. Had no box appeared, the empty list would pass
    // the language check unnoticed.
    ASSERT_EQ(boxTexts.size(), 4) << boxTexts.join('|').toStdString();
    ExpectOneLanguage("question box", boxTexts, expected);
}

struct LocaleCase {
    const char* locale;
    const char* expects;
};

class InterfaceLanguageUnder : public ::testing::TestWithParam<LocaleCase> {
protected:
    TempFolder locales_;  // this case's own: glibc loads the locale from here
};

TEST_P(InterfaceLanguageUnder, EveryTextIsInOneLanguage)
{
    const std::string locale = GetParam().locale;
    // The system may lack the locale; it is made here, so the child runs under it for real.
    if (locale != "C.UTF-8") {
        QProcess localedef;
        localedef.setProcessChannelMode(QProcess::MergedChannels);
        // For "zh_CN.UTF-8" the input is zh_CN, the charmap UTF-8 and the output a folder named
        // zh_CN.UTF-8, the name glibc looks for under LOCPATH.
        localedef.start(QStringLiteral("localedef"),
                        {QStringLiteral("-i"), QString::fromStdString(locale.substr(0, locale.find('.'))), QStringLiteral("-f"),
                         QStringLiteral("UTF-8"), QString::fromStdString((locales_.Path() / locale).string())});
        ASSERT_TRUE(localedef.waitForFinished(120000)) << "localedef (libc-bin, with the locales package) did not end";
        ASSERT_EQ(localedef.exitStatus(), QProcess::NormalExit);
        ASSERT_EQ(localedef.exitCode(), 0) << localedef.readAll().toStdString();
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // LANGUAGE must go as well: it can outrank LC_ALL when the language of messages is chosen.
    for (const char* variable : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"})
        environment.remove(QString::fromLatin1(variable));
    environment.insert(QStringLiteral("LC_ALL"), QString::fromStdString(locale));
    environment.insert(QStringLiteral("LOCPATH"), QString::fromStdString(locales_.Path().string()));
    environment.insert(QStringLiteral("DROPBASKET_TEST_EXPECTS"), QString::fromLatin1(GetParam().expects));

    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    // Starts this same executable again, limited to the one test that needs a fresh process.
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=OneLanguage.MenuDialogAndQuestionBox")});
    ASSERT_TRUE(child.waitForFinished(120000));
    const QString output = QString::fromUtf8(child.readAll());
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    // The exit code is also 0 when the test was skipped or the filter matched nothing; only this
    // line shows that it ran and passed.
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
}

// googletest allows letters, digits and underscores in these names, so "zh_CN.UTF-8" is cut at the
// dot.
INSTANTIATE_TEST_SUITE_P(Locales, InterfaceLanguageUnder,
    ::testing::Values(LocaleCase{"zh_CN.UTF-8", "Chinese"}, LocaleCase{"C.UTF-8", "Chinese"},
                      LocaleCase{"en_US.UTF-8", "English"}, LocaleCase{"de_DE.UTF-8", "English"}),
    [](const auto& info) {
        std::string name = info.param.locale;
        return name.substr(0, name.find('.'));
    });

}  // namespace
