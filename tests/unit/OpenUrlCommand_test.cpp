// `dropbasket open-url FILE` with a stand-in browser: xdg-open's own way to the browser when there
// is no display ($BROWSER) leads to a script that records the address it is asked to open.
#include "app/cli/desktop/OpenUrlCommand.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

// ---- reading the shortcut ----

TEST(ShortcutUrl, IsTheUrlValueOfTheInternetShortcutSection)
{
    // Section and key names match in any case, blanks around the value are dropped, and lines may
    // end in CR, LF or both. A URL outside the InternetShortcut section doesn't count, whether
    // another section or none precedes it.
    const struct {
        const char* name;
        std::string shortcut;
        const char* url;  // nullptr: none
    } cases[] = {
        {"AsTheBasketWritesIt", "[InternetShortcut]\r\nURL=https://example.org/a?b=1\r\n", "https://example.org/a?b=1"},
        {"AnyCaseLoneLineEndsAndSpaces", "[internetshortcut]\nurl = http://example.org/ \n", "http://example.org/"},
        {"OtherKeysAndSectionsAround",
         "[Other]\r\nURL=http://wrong.example/\r\n[InternetShortcut]\rIconIndex=1\rURL=ftp://files.example/x\r[X]\r\n",
         "ftp://files.example/x"},
        {"NonAsciiAsSavedFromAUtf8Page", "[InternetShortcut]\r\nURL=https://example.net/\xC3\xA9t\xC3\xA9\r\n",
         "https://example.net/%C3%A9t%C3%A9"},
        {"OnlyInAnotherSection", "[Other]\r\nURL=http://wrong.example/\r\n", nullptr},
        {"NoSection", "URL=http://example.org/\r\n", nullptr},
        {"EmptyValue", "[InternetShortcut]\r\nURL=\r\n", nullptr},
        {"Empty", "", nullptr},
    };
    for (const auto& c : cases) {
        const std::optional<QUrl> url = ShortcutUrl(c.shortcut);
        if (c.url) {
            // Must stop the test here, since the next line reads the value.
            ASSERT_TRUE(url) << c.name;
            // Compares the encoded form, in which the two UTF-8 bytes C3 A9 appear as %C3%A9.
            EXPECT_EQ(url->toString(QUrl::FullyEncoded).toStdString(), c.url) << c.name;
        } else {
            EXPECT_FALSE(url) << c.name;
        }
    }
}

TEST(IsOpenableUrl, OnlyWebFileTransferAndMailAddresses)
{
    // An allowed scheme isn't enough: http and https without a host and mailto without a recipient
    // are refused too. The scheme's case doesn't matter, and a bare path has no scheme at all.
    const struct {
        const char* url;
        bool opens;
    } cases[] = {
        {"https://example.org/", true},
        {"HTTP://Example.org/page", true},
        {"ftp://files.example/pub/x.tar", true},
        {"mailto:someone@example.org", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"data:text/html,<b>x</b>", false},
        {"vbscript:msgbox", false},
        {"smb://server/share", false},
        {"http:///no-host", false},
        {"https:", false},
        {"mailto:", false},
        {"/etc/passwd", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsOpenableUrl(QUrl(QString::fromLatin1(c.url), QUrl::StrictMode)), c.opens) << c.url;
}

// ---- the command ----

class OpenUrlCommand : public ::testing::Test {
protected:
    void SetUp() override
    {
        record_ = dir_.Path() / "opened.txt";
        browser_ = dir_.Path() / "browser";
        // The script appends its first argument and a line end, so every opening leaves a line of
        // its own. The %s format writes the address as it came, without reading escapes in it.
        WriteFileBytes(browser_, "#!/bin/sh\nprintf '%s\\n' \"$1\" >>'" + record_.string() + "'\n");
        fs::permissions(browser_, fs::perms::owner_all);
        // An empty home for the command and xdg-open, so that settings of the user running the
        // tests have no effect.
        fs::create_directories(dir_.Path() / "home");
    }

    struct Run {
        // Stays -1 if the program never started, ran out of time or crashed, which no expected
        // exit code matches.
        int exitCode = -1;
        std::string err;
    };

    // Writes the shortcut to a new file, runs the command on it and waits for its end. The browser
    // may still be running then, so a test must use WaitForOpened before it relies on the record.
    Run OpenUrl(const std::string& shortcut)
    {
        const fs::path file = dir_.Path() / ("link" + std::to_string(++links_) + ".url");
        WriteFileBytes(file, shortcut);
        // Starts out empty, so the command sees only the variables set below.
        QProcessEnvironment environment;
        environment.insert("PATH", QString::fromLocal8Bit(std::getenv("PATH")));
        environment.insert("HOME", QString::fromStdString((dir_.Path() / "home").string()));
        environment.insert("XDG_CONFIG_HOME", QString::fromStdString((dir_.Path() / "home").string()));
        environment.insert("XDG_DATA_HOME", QString::fromStdString((dir_.Path() / "home").string()));
        environment.insert("BROWSER", QString::fromStdString(browser_.string()));
        QProcess process;
        process.setProcessEnvironment(environment);  // no display: no box, and xdg-open takes $BROWSER
        // DROPBASKET_BINARY holds the path of the program under test and must be set for the test
        // run.
        process.start(QString::fromLocal8Bit(std::getenv("DROPBASKET_BINARY")),
                      {"open-url", QString::fromStdString(file.string())});
        Run r;
        if (!process.waitForFinished(30000)) {
            // The second wait lets the killed process end before the QProcess object is destroyed.
            process.kill();
            process.waitForFinished();
            return r;
        }
        r.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        r.err = process.readAllStandardError().toStdString();
        return r;
    }

    // Empty until the browser script has run for the first time.
    std::string Opened() const { return fs::exists(record_) ? ReadFileBytes(record_) : ""; }

    // The browser is started and left to itself: wait until it has written what it was given.
    bool WaitForOpened(const std::string& expected) const
    {
        // Looks up to 400 times at 50 ms intervals, about 20 seconds, and stops as soon as the
        // text matches.
        for (int i = 0; i < 400 && Opened() != expected; ++i)
            QTest::qWait(50);
        return Opened() == expected;
    }

    TempFolder dir_;
    fs::path record_, browser_;
    int links_ = 0;
};

TEST_F(OpenUrlCommand, AnHttpsLinkIsOpenedInTheBrowser)
{
    const Run r = OpenUrl("[InternetShortcut]\r\nURL=https://example.org/a?b=1\r\n");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(WaitForOpened("https://example.org/a?b=1\n")) << Opened();
}

TEST_F(OpenUrlCommand, OtherSchemesAreRefusedWithAMessageAndNothingIsRun)
{
    // A refusal has exit code 1 and a message naming the schemes that are opened.
    for (const char* url : {"file:///etc/passwd", "javascript:alert(document.cookie)", "data:text/html,x"}) {
        const Run r = OpenUrl(std::string("[InternetShortcut]\r\nURL=") + url + "\r\n");
        EXPECT_EQ(r.exitCode, 1) << url;
        EXPECT_NE(r.err.find("only http, https, ftp and mailto addresses are opened"), std::string::npos) << r.err;
    }
    // A shortcut without an address fails with a message of its own, apart from the refused
    // schemes.
    const Run missing = OpenUrl("[InternetShortcut]\r\nIconIndex=0\r\n");
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.err.find("holds no URL= address"), std::string::npos) << missing.err;

    // A link opened after them is the only one the browser ever got.
    ASSERT_EQ(OpenUrl("[InternetShortcut]\r\nURL=mailto:someone@example.org\r\n").exitCode, 0);
    // The whole record is compared, so a line from one of the refused links would make it differ.
    EXPECT_TRUE(WaitForOpened("mailto:someone@example.org\n")) << Opened();
}

TEST_F(OpenUrlCommand, TheAddressReachesTheBrowserPercentEncoded)
{
    // Characters a shell or a handler could read as syntax arrive encoded, as one argument.
    ASSERT_EQ(OpenUrl("[InternetShortcut]\r\nURL=http://example.org/a b\"c`d\r\n").exitCode, 1)
        << "not a valid URL as it stands";
    // %22 and %60 must not be decoded on the way, and $(id) must arrive as written: a shell that
    // expanded it would leave the output of id in the record.
    ASSERT_EQ(OpenUrl("[InternetShortcut]\r\nURL=http://example.org/%22$(id)%60\r\n").exitCode, 0);
    EXPECT_TRUE(WaitForOpened("http://example.org/%22$(id)%60\n")) << Opened();
}

TEST_F(OpenUrlCommand, UsageAndFilesThatAreNoShortcut)
{
    QProcess bad;
    bad.start(QString::fromLocal8Bit(std::getenv("DROPBASKET_BINARY")), {"open-url"});
    ASSERT_TRUE(bad.waitForFinished(30000));
    // Wrong usage exits with 2, apart from the 1 of a link that can't be opened.
    EXPECT_EQ(bad.exitCode(), 2);
    EXPECT_EQ(bad.readAllStandardError().toStdString(), "usage: dropbasket open-url FILE\n");

    // Keeps the environment of the test run except for what could lead to a display, so that the
    // message goes to standard error, where it is checked.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("DISPLAY");
    environment.remove("WAYLAND_DISPLAY");
    environment.remove("QT_QPA_PLATFORM");
    // Missing, a device that never ends, a folder.
    for (const std::string& file : {(dir_.Path() / "none.url").string(), std::string("/dev/zero"), dir_.Path().string()}) {
        QProcess run;
        run.setProcessEnvironment(environment);
        run.start(QString::fromLocal8Bit(std::getenv("DROPBASKET_BINARY")), {"open-url", QString::fromStdString(file)});
        // Reading /dev/zero to its end would never finish; the time limit turns such a hang into a
        // failed test.
        ASSERT_TRUE(run.waitForFinished(30000)) << file;
        EXPECT_EQ(run.exitCode(), 1) << file;
        EXPECT_NE(run.readAllStandardError().toStdString().find("cannot read the link file"), std::string::npos) << file;
    }
}

}  // namespace
