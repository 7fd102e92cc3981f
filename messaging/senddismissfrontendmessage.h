#pragma once

#include <QJsonObject>
#include <QString>

// Codes the id of a shown front-end message that is to be closed, on its
// way to the front ends.
class SendDismissFrontendMessage
{
public:
    SendDismissFrontendMessage() = delete;

    static QJsonObject toJsonMessage(unsigned long long id);
    // Throws JsonMessageException "Json malformed" for a missing key or an id
    // that is no unsigned decimal text.
    static unsigned long long fromJsonMessage(const QJsonObject& json);

    static const QString JSONKEY_ID;
};
