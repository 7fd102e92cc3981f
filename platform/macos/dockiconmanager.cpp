/*
 * Asks the shared application object, through the Objective-C runtime, for the regular activation
 * policy; hiding the icon does nothing.
 */
#include "platform/macos/dockiconmanager.h"

#ifdef __APPLE__
#include <objc/message.h>
#include <objc/runtime.h>
#endif

int DockIconManager::showDockIcon()
{
#ifdef __APPLE__
    // [[NSApplication sharedApplication] setActivationPolicy:NSApplicationActivationPolicyRegular]
    using SharedApplication = id (*)(Class, SEL);
    using SetActivationPolicy = signed char (*)(id, SEL, long);
    // objc_msgSend must be called through a pointer of the method's exact type, or arguments and
    // result may be passed wrongly.
    const id application = reinterpret_cast<SharedApplication>(objc_msgSend)(
        objc_getClass("NSApplication"), sel_registerName("sharedApplication"));
    if (!application)
        return 0;
    return reinterpret_cast<SetActivationPolicy>(objc_msgSend)(application, sel_registerName("setActivationPolicy:"), 0)
        ? 1
        : 0;
#else
    return 0;
#endif
}

int DockIconManager::hideDockIcon()
{
    return 0;
}
