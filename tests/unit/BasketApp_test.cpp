/*
 * Checks what is settled from the program's arguments and environment: the command line's options,
 * and the window system Qt is told to use. Both are table-driven. The parser gets an argument
 * vector built from each case, while the window system cases set four environment variables, let
 * platform::ChooseWindowSystem act on them and read the outcome back from QT_QPA_PLATFORM. Those
 * variables belong to the whole process, so the fixture saves and restores them.
 */
#include "app/BasketApp.h"
#include "platform/posix/DisplayEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

struct ArgsCase {
    const char* name;
    std::vector<std::string> words;   // after the program name
    bool ok;
    std::string settings, updateUrl;
};

class BasketArgs : public ::testing::TestWithParam<ArgsCase> {};

TEST_P(BasketArgs, Parse)
{
    const ArgsCase& c = GetParam();
    std::vector<std::string> words = c.words;
    words.insert(words.begin(), "dropbasket");
    // The pointers lead into the strings of words, so words must not grow or shrink after this
    // point; the program name is therefore inserted first.
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(w.data());
    BasketCommandLine options;
    ASSERT_EQ(ParseBasketCommandLine(static_cast<int>(argv.size()), argv.data(), options), c.ok);
    // After a refusal the options are left unchecked, so nothing here relies on their content.
    if (c.ok) {
        EXPECT_EQ(options.SettingsFile, c.settings);
        EXPECT_EQ(options.UpdateUrl, c.updateUrl);
    }
}

INSTANTIATE_TEST_SUITE_P(CommandLines, BasketArgs,
    ::testing::Values(
        ArgsCase{"nothing", {}, true, "", ""},
        ArgsCase{"settings", {"--settings", "/tmp/a.ini"}, true, "/tmp/a.ini", ""},
        ArgsCase{"both_any_order", {"--update-url", "http://127.0.0.1/u", "--settings", "b.ini"}, true, "b.ini",
                 "http://127.0.0.1/u"},
        ArgsCase{"settings_without_file", {"--settings"}, false, "", ""},
        ArgsCase{"unknown_option", {"--verbose", "1"}, false, "", ""},
        ArgsCase{"stray_word", {"notes.txt"}, false, "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

struct EnvCase {
    const char* name;
    std::optional<std::string> platform, display, wayland, session;
    std::optional<std::string> chosen;
};

class WindowSystem : public ::testing::TestWithParam<EnvCase> {
protected:
    void SetUp() override
    {
        for (const char* name : kNames)
            if (const char* value = std::getenv(name))
                saved_.emplace_back(name, value);
    }
    void TearDown() override
    {
        // Everything is cleared first, because saved_ holds only the variables that were set; one
        // that was unset before has to end up unset again.
        for (const char* name : kNames)
            unsetenv(name);
        for (const auto& [name, value] : saved_)
            setenv(name.c_str(), value.c_str(), 1);
    }
    static void Put(const char* name, const std::optional<std::string>& value)
    {
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
    static constexpr const char* kNames[] = {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY", "XDG_SESSION_TYPE"};
    std::vector<std::pair<std::string, std::string>> saved_;
};

TEST_P(WindowSystem, WaylandSessionsUseXWayland)
{
    const EnvCase& c = GetParam();
    Put("QT_QPA_PLATFORM", c.platform);
    Put("DISPLAY", c.display);
    Put("WAYLAND_DISPLAY", c.wayland);
    Put("XDG_SESSION_TYPE", c.session);
    platform::ChooseWindowSystem();
    const char* chosen = std::getenv("QT_QPA_PLATFORM");
    EXPECT_EQ(chosen ? std::optional<std::string>(chosen) : std::nullopt, c.chosen);
}

// Three things must come together for xcb: no platform chosen yet, a DISPLAY to connect to, and a
// Wayland session, known from either WAYLAND_DISPLAY or the session type. Otherwise the variable
// stays as it was.
INSTANTIATE_TEST_SUITE_P(Sessions, WindowSystem,
    ::testing::Values(
        EnvCase{"wayland_with_xwayland", std::nullopt, ":0", "wayland-0", std::nullopt, "xcb"},
        EnvCase{"wayland_session_type", std::nullopt, ":0", std::nullopt, "wayland", "xcb"},
        EnvCase{"user_choice_kept", "wayland", ":0", "wayland-0", "wayland", "wayland"},
        EnvCase{"wayland_without_xwayland", std::nullopt, std::nullopt, "wayland-0", "wayland", std::nullopt},
        EnvCase{"x11_session_untouched", std::nullopt, ":0", std::nullopt, "x11", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
