/*
 * Tells whether the process has the accessibility permission and opens the settings page where the
 * user can grant it; outside macOS the check says yes and opening does nothing.
 */
#include "platform/macos/macosxaccessibilityhelper.h"

#include <QDesktopServices>
#include <QUrl>

#ifdef __APPLE__
#include <ApplicationServices/ApplicationServices.h>
#endif

// The system type must match before versions are compared. 10.15.7 gives false, while 11.0 gives
// true because 11 is above 10.
bool MacOSXAccessibilityHelper::needsTrustCheck(const QOperatingSystemVersion& system)
{
    return system.type() == QOperatingSystemVersion::MacOS
        && system >= QOperatingSystemVersion(QOperatingSystemVersion::MacOS, 10, 16, 0);
}

bool MacOSXAccessibilityHelper::checkAccessibility()
{
    if (!needsTrustCheck(QOperatingSystemVersion::current()))
        return true;
#ifdef __APPLE__
    const void* keys[] = {kAXTrustedCheckOptionPrompt};
    // False keeps the check silent: the system shows no permission dialog.
    const void* values[] = {kCFBooleanFalse};
    const CFDictionaryRef options = CFDictionaryCreate(kCFAllocatorDefault, keys, values, 1,
                                                       &kCFCopyStringDictionaryKeyCallBacks,
                                                       &kCFTypeDictionaryValueCallBacks);
    const bool trusted = AXIsProcessTrustedWithOptions(options);
    // The dictionary came from a Create function, so it is owned here and must be released once
    // the check has used it.
    CFRelease(options);
    return trusted;
#else
    return true;
#endif
}

void MacOSXAccessibilityHelper::openAccessibility()
{
#ifdef __APPLE__
    // Opened through the shared workspace, which shows the privacy list.
    QDesktopServices::openUrl(
        QUrl(QStringLiteral("x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility")));
#endif
}
