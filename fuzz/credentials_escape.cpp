// The user name and password as they go to the engines: quoted in an
// openvpn management command, a line of its own on openconnect's command
// connection. Neither may end the line or, for openvpn, the quotes early,
// and openvpn's unescaping gives back the sanitised text.

#include "engines/openconnect/openconnectusernamepasswordsanitizer.h"
#include "engines/openvpn/usernamepasswordsanitizer.h"
#include "support/appfuzz.h"

#include <algorithm>

namespace {

bool isControl(QChar c)
{
    return c.unicode() < 32 || (c.unicode() >= 127 && c.unicode() <= 159);
}

// As openvpn reads a quoted parameter: a backslash takes the next
// character as it stands; an unescaped quote would end it.
QString unescaped(const QString& text, bool* endsEarly)
{
    QString result;
    *endsEarly = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('\\')) {
            if (++i == text.size()) {
                *endsEarly = true;
                break;
            }
        } else if (text.at(i) == QLatin1Char('"')) {
            *endsEarly = true;
        }
        result.append(text.at(i));
    }
    return result;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fuzz::initApplication();
    const QString text = QString::fromUtf8(Fuzz::bytes(data, size));

    const UsernamePasswordSanitizer openvpn(text);
    const QString escaped = openvpn.sanitiseEscape();
    for (const QChar c : escaped)
        FUZZ_CHECK(!isControl(c), "control character in the openvpn form");
    bool endsEarly = false;
    FUZZ_CHECK(unescaped(escaped, &endsEarly) == openvpn.sanitise(), "openvpn reads back another text");
    FUZZ_CHECK(!endsEarly, "the openvpn form ends the quotes early");
    FUZZ_CHECK(openvpn.containsIllegalChars() == std::any_of(text.cbegin(), text.cend(), isControl),
               "illegal characters not told");

    const QString line = OpenConnectUsernamePasswordSanitizer(text).sanitiseEscape();
    for (const QChar c : line)
        FUZZ_CHECK(!isControl(c), "control character in the openconnect line");
    FUZZ_CHECK(line == line.trimmed(), "openconnect line not trimmed");
    return 0;
}
