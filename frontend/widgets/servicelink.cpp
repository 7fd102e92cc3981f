/*
 * Tests a link before handing it to the desktop. The log line for a refused one leaves out user
 * info and query, which can hold credentials.
 */
#include "servicelink.h"

#include <QDebug>
#include <QDesktopServices>

bool ServiceLink::isAllowed(const QUrl& url)
{
    return url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty();
}

bool ServiceLink::open(const QUrl& url)
{
    if (!isAllowed(url)) {
        qWarning().noquote() << "Refused to open a link that is not https: "
                                    + url.toDisplayString(QUrl::RemoveUserInfo | QUrl::RemoveQuery);
        return false;
    }
    return QDesktopServices::openUrl(url);
}
