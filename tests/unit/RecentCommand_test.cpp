// How `recent` prints drops: local time with its offset, one plain line a path, one JSON object a drop.
#include "app/cli/RecentCommand.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "platform/winapi/QtAnsi.h"

namespace {

// Sets the process's time zone for as long as it lives, then puts the old one back, so cases do
// not affect each other.
class Zone {
public:
    explicit Zone(const char* tz)
    {
        // The old value is copied before setenv, which may overwrite or free the text that getenv
        // points to.
        if (const char* old = std::getenv("TZ"))
            old_ = old;
        ::setenv("TZ", tz, 1);
        ::tzset();
    }
    ~Zone()
    {
        // An empty old_ stands for no TZ at all, so a TZ that was set but empty is also restored
        // as unset. The tzset that follows makes the C library take up the change.
        old_.empty() ? ::unsetenv("TZ") : ::setenv("TZ", old_.c_str(), 1);
        ::tzset();
    }

private:
    std::string old_;
};

struct TimeCase {
    const char* name;
    const char* tz;
    // Milliseconds since 1970 in UTC; may be negative.
    std::int64_t ms;
    std::string expected;
};

class RecentTime : public ::testing::TestWithParam<TimeCase> {};

// Parts of a second are dropped by rounding down: 1798761600999 still prints second 00, and -1500
// ms becomes -2 s, hence 23:59:58 on the day before the epoch. Cutting toward zero would give
// 23:59:59.
TEST_P(RecentTime, IsLocalWithItsOffset)
{
    const Zone zone(GetParam().tz);
    EXPECT_EQ(IsoLocalTime(GetParam().ms), GetParam().expected);
}

// 1798761600000 is 2027-01-01T00:00:00Z; 1782864000000 is 2026-07-01T00:00:00Z.
INSTANTIATE_TEST_SUITE_P(Cases, RecentTime,
    ::testing::Values(TimeCase{"utc", "UTC", 1798761600999, "2027-01-01T00:00:00+00:00"},
                      TimeCase{"east_half_hour", "Asia/Kolkata", 1798761600000, "2027-01-01T05:30:00+05:30"},
                      TimeCase{"west_in_winter", "America/New_York", 1798761600000, "2026-12-31T19:00:00-05:00"},
                      TimeCase{"west_in_summer", "America/New_York", 1782864000000, "2026-06-30T20:00:00-04:00"},
                      TimeCase{"before_the_epoch", "UTC", -1500, "1969-12-31T23:59:58+00:00"}),
    [](const auto& info) { return std::string(info.param.name); });

// The base the tests change: a tab inside the first path, and origin, source and undone left at
// their defaults.
DropRecord Drop()
{
    DropRecord drop;
    drop.timeMs = 1798761600000;
    drop.target = "Notes";
    drop.folder = "/f";
    drop.paths = {SavedPath{"/f/a\tb.txt"}, SavedPath{"/f/sub"}};
    return drop;
}

TEST(RecentPlain, OneLineAPathAndTheFolderForANamelessTarget)
{
    const Zone zone("UTC");
    const int file = ::open("/dev/null", O_WRONLY);  // not a terminal: the path's bytes
    DropRecord drop = Drop();
    // The tab inside the path comes out as it is, so a reader must take everything after the
    // second tab as the path.
    EXPECT_EQ(PlainLines(drop, file), "2027-01-01T00:00:00+00:00\tNotes\t/f/a\tb.txt\n"
                                      "2027-01-01T00:00:00+00:00\tNotes\t/f/sub\n");
    drop.target.clear();
    // Thirty characters reach just into the path: 25 for the time, a tab, two for "/f", a tab and
    // the path's first slash. The folder stands where the name was.
    EXPECT_EQ(PlainLines(drop, file).substr(0, 30), "2027-01-01T00:00:00+00:00\t/f\t/");
    ::close(file);
}

TEST(RecentJson, HoldsEveryFieldWithNullsForWhatIsNotKnown)
{
    const Zone zone("UTC");
    DropRecord drop = Drop();
    // A quote and a backslash both need escaping in JSON; the parsed value below must give them
    // back unchanged.
    drop.paths[0].path = "/f/\"quoted\"\\.txt";
    const std::string line = JsonLine(drop);
    ASSERT_EQ(line.back(), '\n');
    // A newline at the end and nowhere else lets a reader split the output into drops line by
    // line.
    EXPECT_EQ(line.find('\n'), line.size() - 1) << "one line a drop";
    QJsonParseError error;
    const QJsonObject object = QJsonDocument::fromJson(QByteArray::fromStdString(line), &error).object();
    ASSERT_EQ(error.error, QJsonParseError::NoError) << line;
    EXPECT_EQ(object["time"].toString(), "2027-01-01T00:00:00+00:00");
    EXPECT_EQ(object["target"].toString(), "Notes");
    EXPECT_EQ(object["folder"].toString(), "/f");
    EXPECT_EQ(object["paths"].toArray(), (QJsonArray{"/f/\"quoted\"\\.txt", "/f/sub"}));
    // A missing key would read as undefined, for which isNull is false, so this also requires the
    // key to be written.
    EXPECT_TRUE(object["origin"].isNull());
    EXPECT_TRUE(object["source"].isNull());
    EXPECT_EQ(object["undone"], QJsonValue(false));

    drop.origin = "https://example.org/";
    drop.source = "firefox";
    drop.undone = true;
    const QJsonObject known = QJsonDocument::fromJson(QByteArray::fromStdString(JsonLine(drop))).object();
    EXPECT_EQ(known["origin"].toString(), "https://example.org/");
    EXPECT_EQ(known["source"].toString(), "firefox");
    EXPECT_EQ(known["undone"], QJsonValue(true));
}

// The line as Qt's writer made it from the same drop, before `recent` wrote its JSON itself.
std::string QtJsonLine(const DropRecord& drop)
{
    // An empty text means not known and becomes null, not an empty string.
    const auto textOrNull = [](const std::string& text) {
        return text.empty() ? QJsonValue(QJsonValue::Null) : QJsonValue(platform::QStringFromAnsi(text));
    };
    QJsonArray paths;
    for (const SavedPath& path : drop.paths)
        paths.append(platform::QStringFromAnsi(path.path));
    // Qt keeps an object's keys sorted, so the line starts with "folder" and ends with "undone"
    // whatever the order here. As lines are compared as text, JsonLine has to write them in that
    // order too.
    const QJsonObject object{
        {"time", QString::fromStdString(IsoLocalTime(drop.timeMs))},
        {"target", platform::QStringFromAnsi(drop.target)},
        {"folder", platform::QStringFromAnsi(drop.folder)},
        {"paths", paths},
        {"origin", textOrNull(drop.origin)},
        {"source", textOrNull(drop.source)},
        {"undone", drop.undone},
    };
    return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString() + "\n";
}

struct JsonLineCase {
    const char* name;
    DropRecord drop;
};

// Found by GoogleTest when it prints a parameter; a failing case then shows its name instead of
// the record's raw bytes.
void PrintTo(const JsonLineCase& c, std::ostream* os) { *os << c.name; }

class RecentJsonLine : public ::testing::TestWithParam<JsonLineCase> {};

TEST_P(RecentJsonLine, IsTheLineQtWrote)
{
    // Both lines are made under the same zone, one whose offset has a half hour in it.
    const Zone zone("Asia/Kolkata");
    EXPECT_EQ(JsonLine(GetParam().drop), QtJsonLine(GetParam().drop));
}

// Takes a plain function pointer, which a lambda without captures converts to; the change is made
// to a fresh copy of the base drop.
DropRecord With(void (*change)(DropRecord&))
{
    DropRecord drop = Drop();
    change(drop);
    return drop;
}

INSTANTIATE_TEST_SUITE_P(Drops, RecentJsonLine,
    ::testing::Values(
        JsonLineCase{"unknown_origin_and_source", Drop()},
        JsonLineCase{"known_and_undone", With([](DropRecord& d) {
                         d.origin = "https://例子.example/a?b=\"c\"";
                         d.source = "firefox-esr";
                         d.undone = true;
                     })},
        JsonLineCase{"no_paths_no_target", With([](DropRecord& d) {
                         d.paths.clear();
                         d.target.clear();
                     })},
        JsonLineCase{"one_path", With([](DropRecord& d) { d.paths.resize(1); })},
        JsonLineCase{"bytes_not_utf8", With([](DropRecord& d) {
                         // A byte that cannot occur in UTF-8, here between valid letters. JsonLine
                         // must replace it just as Qt's conversion does.
                         d.target = "N\xffotes";
                         // The first two bytes of a three-byte character, cut off by the end of
                         // the text.
                         d.folder = "/f\xe4\xb8";
                         // An overlong form of a slash, then a continuation byte with nothing
                         // before it; how many replacement characters each yields must agree with
                         // Qt.
                         d.paths[1].path = "/f/\xc0\xaf\x80.txt";
                         d.origin = "http://h/\xfe";
                     })},
        JsonLineCase{"controls_and_non_ascii", With([](DropRecord& d) {
                         d.target = "笔记\x1b[0m";
                         // Newline and carriage return have short escapes in JSON, while 0x7f
                         // needs none. The emoji lies outside the 16-bit range, so Qt holds it as
                         // two units that must come out as one character.
                         d.paths[1].path = "/f/line\nbreak\r\x7f😀";
                         d.source = "a\\b\x01";
                     })}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
