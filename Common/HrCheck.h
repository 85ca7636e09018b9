#pragma once
// Checks the status of a system call: a failure is shown in a Yes/No/Cancel box naming the call,
// the system's text for the status and the source position; Yes raises, Cancel breaks into a debugger.

// Evaluates expr once; its value is the status.
#define HRCHECK(expr) CheckHResult((expr), #expr, __FILE__, __LINE__)

// Answers status unchanged; only a negative status is reported.
long CheckHResult(long status, const char* expression, const char* file, int line);
// Answers IDYES, IDNO or IDCANCEL.
int ConfirmFailure(const char* caption, const char* text);
// Throws platform::Exception carrying text.
[[noreturn]] void RaiseFailure(const char* text);
