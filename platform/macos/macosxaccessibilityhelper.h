#pragma once

#include <QOperatingSystemVersion>

// Whether the application may use the accessibility interface, asked
// without ever showing a prompt. Elsewhere there is nothing to ask: the
// answer is yes and nothing opens.
class MacOSXAccessibilityHelper
{
public:
    bool checkAccessibility();
    void openAccessibility();

    // The decision, apart from the system's answer: systems before 10.16
    // count as trusted without asking.
    static bool needsTrustCheck(const QOperatingSystemVersion& system);
};
