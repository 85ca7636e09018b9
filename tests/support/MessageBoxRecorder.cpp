/*
 * Installs a hook that records each box, then answers from the front of the queue or with the
 * default. The hook points at this object, so nested recorders must be destroyed in reverse order.
 */
#include "support/MessageBoxRecorder.h"

MessageBoxRecorder::MessageBoxRecorder(int defaultAnswer) : defaultAnswer_(defaultAnswer)
{
    previous_ = platform::SetMessageBoxHook([this](const std::string& text, const std::string& caption, unsigned type) {
        boxes_.push_back({text, caption, type});
        if (answers_.empty())
            return defaultAnswer_;
        int answer = answers_.front();
        answers_.pop_front();
        return answer;
    });
}

MessageBoxRecorder::~MessageBoxRecorder() { platform::SetMessageBoxHook(std::move(previous_)); }
