// The application's reading of the helper tool's latency answer ("Ping
// time:", the milliseconds and a line feed). What the tool writes reads
// back as the same number; anything else gives -1 or the integer that
// stands, alone but for white space, after the only ":".

#include "platform/macos/kalvix.h"
#include "support/appfuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fuzz::initApplication();
    Fuzz::Input input(data, size);
    const uint32_t milliseconds = uint32_t(input.byte()) << 16 | uint32_t(input.byte()) << 8 | input.byte();
    if (milliseconds >= 1) {
        const QString answer = QStringLiteral("Ping time:%1\n").arg(milliseconds);
        FUZZ_CHECK(Kalvix::readPingTime(answer) == int(milliseconds), answer.toStdString());
    }

    const QString output = QString::fromUtf8(Fuzz::toBytes(input.rest()));
    const int result = Kalvix::readPingTime(output);
    const qsizetype colon = output.indexOf(QLatin1Char(':'));
    if (colon < 0 || output.indexOf(QLatin1Char(':'), colon + 1) >= 0) {
        FUZZ_CHECK(result == -1, "an answer without exactly one ':'");
        return 0;
    }
    QString number = output.mid(colon + 1).trimmed();
    bool ok = false;
    const qlonglong wide = number.toLongLong(&ok, 10);
    if (!ok || wide < INT_MIN || wide > INT_MAX) {
        FUZZ_CHECK(result == -1, "an answer without a number: " + output.toStdString());
        return 0;
    }
    FUZZ_CHECK(result == int(wide), "the number of " + output.toStdString());
    return 0;
}
