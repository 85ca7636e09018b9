/*
 * Drives CheckHResult and the HRCHECK macro while a MessageBoxRecorder collects the message boxes
 * and supplies the answers. A non-negative status comes back unchanged without a box. A failure is
 * put into one message, shown with the prompt added; Yes raises platform::Exception with that
 * message, while No and Cancel return the status.
 */
#include "Common/HrCheck.h"
#include "platform/posix/Exception.h"
#include "support/MessageBoxRecorder.h"

#include <gtest/gtest.h>

namespace {

const std::string kPrompt = "\nPress [Y]es to terminate, [N]o to continue and [C]ancel to Debug";

TEST(HrCheck, SuccessStatusesPassSilentlyAndUnchanged)
{
    MessageBoxRecorder boxes;
    // These have the top bit of the 32-bit status clear, up to the largest such value, so they
    // count as success although two of them are not zero.
    for (long status : {0L, 1L, 0x7FFFFFFFL})
        EXPECT_EQ(CheckHResult(status, "call()", "f.cpp", 1), status);
    EXPECT_TRUE(boxes.Boxes().empty());
}

struct FailureCase {
    const char* name;
    HRESULT status;
    const char* file;
    std::string message;
};

class HrCheckFailure : public ::testing::TestWithParam<FailureCase> {};

// The number in brackets is the same status read as a signed 32-bit value: 0xA0551234 is
// 2689929780, less 4294967296 gives -1605037516. A null file leaves nothing before the slash,
// hence "@ /42".
TEST_P(HrCheckFailure, ShowsTheMessageInATaskModalQuestionBox)
{
    const FailureCase& c = GetParam();
    MessageBoxRecorder boxes(IDNO);
    EXPECT_EQ(CheckHResult(c.status, "::Call( x )", c.file, 42), c.status);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, c.message + kPrompt);
    EXPECT_EQ(boxes.Boxes()[0].caption, "HRCHECK: ");
    // 0x2000 task modal, 0x20 question icon, 0x3 Yes/No/Cancel.
    EXPECT_EQ(boxes.Boxes()[0].type, 0x2023u);
}

INSTANTIATE_TEST_SUITE_P(
    Statuses, HrCheckFailure,
    ::testing::Values(
        FailureCase{"SystemText", E_FAIL, "Common/x.cpp", "'::Call( x )': Unspecified error\r\n @ Common/x.cpp/42"},
        FailureCase{"SystemTextNoFile", DRAGDROP_E_NOTREGISTERED, nullptr,
                    "'::Call( x )': Trying to revoke a drop target that has not been registered\r\n @ /42"},
        FailureCase{"PrivateFacility", MakeHResult(0xA0551234), "m.cpp",
                    "(::Call( x )) Error: A0551234 (-1605037516) @ m.cpp/42"},
        FailureCase{"NoTextNoFile", MakeHResult(0x80000001), nullptr,
                    "(::Call( x )) Error: 80000001 (-2147483647) @ /42"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HrCheck, YesRaisesTheMessageNoAndCancelCarryOn)
{
    MessageBoxRecorder boxes;
    boxes.QueueAnswer(IDYES);
    try {
        CheckHResult(E_FAIL, "f()", "a.cpp", 7);
        ADD_FAILURE() << "Yes must raise";
    } catch (const platform::Exception& e) {
        EXPECT_STREQ(e.what(), "'f()': Unspecified error\r\n @ a.cpp/7");
    }
    boxes.QueueAnswer(IDNO);
    EXPECT_EQ(CheckHResult(E_FAIL, "f()", "a.cpp", 7), E_FAIL);
    // No debugger is attached, so the break does nothing and the check goes on.
    boxes.QueueAnswer(IDCANCEL);
    EXPECT_EQ(CheckHResult(E_NOINTERFACE, "f()", "a.cpp", 7), E_NOINTERFACE);
    EXPECT_EQ(boxes.Boxes().size(), 3u);
}

TEST(HrCheck, LongTextsAreCutTo519Characters)
{
    MessageBoxRecorder boxes(IDYES);
    const std::string expression(600, 'e');
    try {
        CheckHResult(E_FAIL, expression.c_str(), std::string(600, 'f').c_str(), 1);
        ADD_FAILURE() << "Yes must raise";
    } catch (const platform::Exception& e) {
        // The opening quote takes one of the 519 places, leaving 518 for the expression; its
        // closing quote, the error text and the file are lost.
        EXPECT_EQ(std::string(e.what()), "'" + expression.substr(0, 518));
    }
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, "'" + expression.substr(0, 518));  // the prompt no longer fits
}

TEST(HrCheck, MacroEvaluatesOnceAndPassesItsSourceText)
{
    MessageBoxRecorder boxes(IDNO);
    int calls = 0;
    auto fail = [&] {
        ++calls;
        return E_FAIL;
    };
    // Must stay directly above the HRCHECK line, since the expected line number is counted from
    // here.
    const int line = __LINE__ + 1;
    long status = HRCHECK( fail() );
    EXPECT_EQ(status, E_FAIL);
    EXPECT_EQ(calls, 1);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    // The preprocessor drops the spaces inside the macro's brackets, so the text is "fail()". The
    // build decides the folder part of the path, so the start and the end of the message are
    // checked separately.
    EXPECT_EQ(boxes.Boxes()[0].text.rfind("'fail()': Unspecified error\r\n @ ", 0), 0u);
    EXPECT_NE(boxes.Boxes()[0].text.find("HrCheck_test.cpp/" + std::to_string(line) + "\n"), std::string::npos);
}

}  // namespace
