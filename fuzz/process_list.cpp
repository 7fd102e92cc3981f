// ps's "uid,comm" listing: the names of the current user's programs, for
// the page that picks programs for the kill switch. Each name is a base
// name on one line, given once, and the list is in a stable order without
// regard to case.

#include "platform/macos/processlist.h"
#include "support/appfuzz.h"

#include <QSet>

#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fuzz::initApplication();
    // Half the lines name the current user, so that they are taken.
    QByteArray output = Fuzz::bytes(data, size);
    output.replace("@", QByteArray::number(::getuid()));
    const QStringList names = ProcessList().processNamesOf(output);
    FUZZ_CHECK(QSet<QString>(names.cbegin(), names.cend()).size() == names.size(), "a name twice");
    for (qsizetype i = 0; i < names.size(); ++i) {
        const std::string what = names.at(i).toStdString();
        FUZZ_CHECK(!names.at(i).contains(QLatin1Char('/')) && !names.at(i).contains(QLatin1Char('\n')),
                   "not a base name: " + what);
        if (i > 0)
            FUZZ_CHECK(names.at(i - 1).compare(names.at(i), Qt::CaseInsensitive) <= 0, "out of order at " + what);
    }
    FUZZ_CHECK(ProcessList().processNamesOf(output) == names, "another order on a second read");
    return 0;
}
