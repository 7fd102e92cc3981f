#include "receivedmessagefailure.h"

#include "model/jsonmessageexception.h"
#include "model/unexpectedswitchvalueexception.h"

#include <QDebug>
#include <QString>

namespace ReceivedMessageFailure {

void log(const std::exception& e)
{
    qDebug() << "Error while deserializing";
    // A malformed message says nothing more worth logging; the failure of a
    // receiver's own operation does.
    if (dynamic_cast<const JsonMessageException*>(&e) == nullptr
        && dynamic_cast<const UnexpectedSwitchValueException*>(&e) == nullptr) {
        qDebug().noquote() << "Error: the operation of a received message failed:" << QString::fromUtf8(e.what());
    }
}

} // namespace ReceivedMessageFailure
