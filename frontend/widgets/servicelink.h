#pragma once

#include <QUrl>

// Opens a page of the service (support, account, announcements' links) in
// the user's browser. Such addresses come from settings and from the
// service's own messages, so only https addresses with a host are opened;
// anything else is refused and logged. Local help documents are file links
// opened where they are shown, not through here.
class ServiceLink
{
public:
    static bool isAllowed(const QUrl& url);
    // True when the address was handed to the browser.
    static bool open(const QUrl& url);
};
