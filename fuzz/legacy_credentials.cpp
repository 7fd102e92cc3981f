// The older binary form of the stored credentials (Qt 5's binary JSON).
// Every offset and length comes from a deciphered settings value; the
// reader follows none outside the data and yields only string members.

#include "config/backendsettings.h"
#include "support/appfuzz.h"

#include <QJsonObject>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fuzz::initApplication();
    // Exactly as long as the input, so any read beyond it is caught.
    const QByteArray bytes = QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
    const QJsonObject object = parseQt5BinaryJsonObject(bytes);
    for (auto it = object.constBegin(); it != object.constEnd(); ++it)
        FUZZ_CHECK(it.value().isString(), "member " + it.key().toStdString() + " is no string");
    return 0;
}
