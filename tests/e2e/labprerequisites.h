#pragma once

#include <QString>
#include <QStringList>
#include <QTest>

// What a program on the tunnel lab needs before its first run: root for the
// lab, and a bundle of its own with the real set-uid tool.
namespace LabPrerequisites {

// Empty when the lab's runs can go here, else why not (for QSKIP).
QString unavailableReason();

// Copies the built bundle's helpers of these names into the program's
// bundle; the name of the first that could not be copied, else empty.
QString installHelpers(const QStringList& names);

} // namespace LabPrerequisites

// In a test's initTestCase: skips the program where the lab cannot run,
// and fails it when one of the named helpers could not be installed.
#define HALVOREN_LAB_READY(...)                                                                                   \
    do {                                                                                                           \
        const QString why = LabPrerequisites::unavailableReason();                                                \
        if (!why.isEmpty())                                                                                        \
            QSKIP(qPrintable(why));                                                                                \
        const QString missing = LabPrerequisites::installHelpers(__VA_ARGS__);                                    \
        QVERIFY2(missing.isEmpty(), qPrintable(missing));                                                         \
    } while (false)
