#pragma once
// Answers message boxes for a test and records them; restores the previous hook when destroyed.
#include "platform/MessageBox.h"

#include <deque>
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
