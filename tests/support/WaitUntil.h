#pragma once
// Waits, handling events, until a condition holds; a wait that runs out fails the test. Qt's
// QTRY_ macros report to a Qt test run, which a GoogleTest program has none of: when they ran
// out they only returned from the test, which then passed.
#include <QTest>

#include <gtest/gtest.h>

#define WAIT_UNTIL(condition, ms)                                                        \
    ASSERT_TRUE(QTest::qWaitFor([&] { return static_cast<bool>(condition); }, (ms))) \
        << "waited " << (ms) << " ms for " #condition
