// The JSON strings `recent` writes are those Qt's writer wrote for the same text, read from the
// system code page as QStringFromAnsi reads it: each row's expected string is checked against Qt's
// writer too, so the table holds what Qt does, and against a JSON parser.
#include "app/cli/JsonText.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

#include "platform/winapi/CodePage.h"
#include "platform/winapi/QtAnsi.h"

namespace {

using namespace std::string_literals;

struct JsonCase {
    const char* name;
    const char* codePage;
    std::string text;
    std::string json;
};

void PrintTo(const JsonCase& c, std::ostream* os) { *os << c.name; }

class CodePageFor {
public:
    explicit CodePageFor(const platform::CodePage& cp) : old_(platform::SystemCodePage()) { platform::SetSystemCodePage(cp); }
    ~CodePageFor() { platform::SetSystemCodePage(old_); }

private:
    const platform::CodePage old_;
};

// What Qt's compact writer made of text: the one string of a one-element array.
std::string QtJsonString(std::string_view text)
{
    const QByteArray array = QJsonDocument(QJsonArray{platform::QStringFromAnsi(text)}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2).toStdString();
}

class JsonText : public ::testing::TestWithParam<JsonCase> {};

TEST_P(JsonText, IsWhatQtWrote)
{
    const CodePageFor codePage(GetParam().codePage);
    ASSERT_EQ(QtJsonString(GetParam().text), GetParam().json) << "the table no longer holds what Qt writes";
    EXPECT_EQ(JsonString(GetParam().text), GetParam().json);
}

TEST_P(JsonText, ReadsBackAsQtsText)
{
    const CodePageFor codePage(GetParam().codePage);
    const std::string document = "[" + JsonString(GetParam().text) + "]";
    QJsonParseError error;
    const QJsonArray read = QJsonDocument::fromJson(QByteArray::fromStdString(document), &error).array();
    ASSERT_EQ(error.error, QJsonParseError::NoError) << document;
    EXPECT_EQ(read, QJsonArray{platform::QStringFromAnsi(GetParam().text)});
}

INSTANTIATE_TEST_SUITE_P(Texts, JsonText,
    ::testing::Values(
        JsonCase{"empty", "UTF-8", "", R"("")"},
        JsonCase{"plain", "UTF-8", "/home/u/Notes/a b.txt", R"("/home/u/Notes/a b.txt")"},
        JsonCase{"quote_and_backslash", "UTF-8", R"(a"b\c)", R"("a\"b\\c")"},
        JsonCase{"short_escapes", "UTF-8", "\b\f\n\r\t", R"("\b\f\n\r\t")"},
        JsonCase{"other_controls", "UTF-8", "\x01\x1b[31m\x1f"s, R"("\u0001\u001b[31m\u001f")"},
        JsonCase{"nul", "UTF-8", "a\0b"s, R"("a\u0000b")"},
        JsonCase{"del_and_slash_as_they_are", "UTF-8", "\x7f/", "\"\x7f/\""},
        JsonCase{"non_ascii", "UTF-8", "笔记 é \u2028 😀", "\"笔记 é \u2028 😀\""},
        JsonCase{"lone_bad_bytes", "UTF-8", "a\x80" "b\xff", R"("a?b?")"},
        JsonCase{"overlong", "UTF-8", "\xc0\xaf", R"("??")"},
        JsonCase{"surrogate", "UTF-8", "\xed\xa0\x80", R"("???")"},
        JsonCase{"cut_short", "UTF-8", "x\xe4\xb8", R"("x??")"},
        JsonCase{"past_u10ffff", "UTF-8", "\xf4\x90\x80\x80", R"("????")"},
        JsonCase{"gbk", "GBK", "\xb1\xca\xbc\xc7.txt", "\"笔记.txt\""},
        JsonCase{"gbk_bad_byte", "GBK", "a\xff\"", R"("a?\"")"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
