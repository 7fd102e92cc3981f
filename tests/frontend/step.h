#pragma once

#include <QTest>

// Runs a test's helper that checks with QVERIFY and friends, and goes on
// only while it did not fail.
#define STEP(call)                                                                                                     \
    do {                                                                                                               \
        call;                                                                                                          \
        if (QTest::currentTestFailed())                                                                                \
            return;                                                                                                    \
    } while (false)
