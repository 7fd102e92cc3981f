#include "abstractmessagehandler.h"

#include <cmath>

QString AbstractMessageHandler::humanReadableByte(quint64 bytes)
{
    if (bytes <= 1023) {
        return QString::asprintf("%d B", int(bytes));
    }
    // The whole power of 1024, counted exactly: a logarithm in floating
    // point can fall just short of it at 1024, 1024², ...
    int exponent = 0;
    for (quint64 rest = bytes; rest >= 1024; rest /= 1024) {
        ++exponent;
    }
    const char letter = "KMGTPE"[exponent - 1];
    const double value = double(bytes) / std::pow(2.0, 10.0 * exponent);
    return QString::asprintf("%.3f %c%sB", value, letter, "i");
}
