#pragma once
// Answers message boxes for a test and records them; restores the previous hook when destroyed.
#include "platform/winapi/CodePage.h"
#include "platform/winapi/MessageBox.h"

#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <string>
#include <vector>

struct RecordedBox {
    std::string text;     // as shown, in the system code page
    std::string caption;
    unsigned type;
};

class MessageBoxRecorder {
public:
    // Each box takes the next queued answer; with none queued it is answered with defaultAnswer.
    explicit MessageBoxRecorder(int defaultAnswer = IDOK);
    ~MessageBoxRecorder();
    MessageBoxRecorder(const MessageBoxRecorder&) = delete;
    MessageBoxRecorder& operator=(const MessageBoxRecorder&) = delete;

    void QueueAnswer(int answer) { answers_.push_back(answer); }
    const std::vector<RecordedBox>& Boxes() const { return boxes_; }
    void Clear() { boxes_.clear(); }

private:
    int defaultAnswer_;
    std::deque<int> answers_;
    std::vector<RecordedBox> boxes_;
    platform::MessageBoxHook previous_;
};

// Whether box (recorded or raised) is the error box the program shows: the caption "错误", an OK
// button and the error icon, and the text when one is given.
template <typename Box>
::testing::AssertionResult IsErrorBox(const Box& box, const std::optional<std::string>& text = std::nullopt)
{
    if (text && box.text != *text)
        return ::testing::AssertionFailure() << "text \"" << box.text << "\", not \"" << *text << '"';
    if (box.caption != platform::Ansi("错误"))
        return ::testing::AssertionFailure() << "caption \"" << box.caption << '"';
    if (box.type != (MB_OK | MB_ICONERROR))
        return ::testing::AssertionFailure() << "type " << box.type << ", not MB_OK | MB_ICONERROR";
    return ::testing::AssertionSuccess();
}
