#include "jsonid.h"

#include "model/jsonmessageexception.h"

namespace JsonId {

QString write(unsigned long long id)
{
    return QString::number(id);
}

unsigned long long read(const QJsonObject& json, const QString& key)
{
    // A value that is no string reads as the empty text, which fails below.
    const QString text = json.value(key).toString();
    if (text.isEmpty() || text.size() > 20) {
        throw JsonMessageException();
    }
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
            throw JsonMessageException();
        }
    }
    bool ok = false;
    const unsigned long long id = text.toULongLong(&ok, 10);
    if (!ok) {
        throw JsonMessageException();
    }
    return id;
}

} // namespace JsonId
