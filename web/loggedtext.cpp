/*
 * Cuts a reply body by bytes for the log and appends its full size.
 */
#include "loggedtext.h"

namespace LoggedText {

QString body(const QByteArray& body)
{
    if (body.size() <= BODY_LIMIT) {
        return QString::fromUtf8(body);
    }
    return QString::fromUtf8(body.left(BODY_LIMIT)) + QStringLiteral("... (%1 bytes in all)").arg(body.size());
}

} // namespace LoggedText
