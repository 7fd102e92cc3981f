// Brellwick's command line: the options are read and the first that
// applies picks the runnable. Whatever the words, the pick follows the
// fixed order of the options; a port reaches a runnable only when it is
// 0 to 65535 in decimal digits, and any other port gives the error runnable
// with exit code 1; the modes that take a value get it unchanged.

#include "app/cleanuprunnable.h"
#include "app/fatalerrorrunnable.h"
#include "app/guisettingsutilityrunnable.h"
#include "app/halvorencommandlineparser.h"
#include "app/halvorenfrontendmainrunnable.h"
#include "app/halvorenmainrunnable.h"
#include "app/latencycheckrunnable.h"
#include "app/librarytestrunnable.h"
#include "app/settingsutilityrunnable.h"
#include "support/appfuzz.h"

#include <QCoreApplication>

#include <memory>
#include <optional>

namespace {

// The parser as the program uses it, but one that reports a wrong command
// line instead of ending the process.
class Reader : public HalvorenCommandLineParser
{
public:
    using HalvorenCommandLineParser::HalvorenCommandLineParser;
    // parse() takes the first element as the program name and skips it. isSet() and value() answer
    // from the last list read here, so this call comes first.
    bool read(const QStringList& arguments) { return m_parser.parse(arguments); }
    bool isSet(const QString& name) const { return m_parser.isSet(name); }
    // An option given twice yields its last value.
    QString value(const QString& name) const { return m_parser.value(name); }
};

// Leading zeros count as digits, so "00080" gives 80.
std::optional<quint16> port(const QString& text)
{
    // Five digits reach 99999 at most, so the sum below cannot overflow an int. The limit also
    // refuses "000080", though its number is in range.
    if (text.isEmpty() || text.size() > 5)
        return std::nullopt;
    int value = 0;
    for (const QChar c : text) {
        // Signs, spaces and digits of other scripts end here, since just the ASCII digits pass.
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        // "443" grows as 4, 44, 443.
        value = value * 10 + (c.unicode() - '0');
    }
    // 65536 to 99999 still get this far; without the test the cast would wrap 65536 to 0.
    if (value > 65535)
        return std::nullopt;
    return quint16(value);
}

// The cast gives null for another type and for an empty runnable. Callers use the pointer at once,
// so the check has to stand before the return; ownership stays with the unique_ptr.
template <typename T>
T* as(const std::unique_ptr<AbstractRunnable>& runnable, const char* what)
{
    T* typed = dynamic_cast<T*>(runnable.get());
    FUZZ_CHECK(typed != nullptr, std::string("expected the ") + what);
    return typed;
}

void expectFatalPort(const std::unique_ptr<AbstractRunnable>& runnable, const QString& text)
{
    auto* fatal = as<FatalErrorRunnable>(runnable, "error runnable for a bad port");
    FUZZ_CHECK(fatal->exitCode() == 1, "exit code");
    FUZZ_CHECK(fatal->message().endsWith(text), "the port in the message");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fuzz::initApplication();
    // Without a program name in front, the parser would swallow the first word of the input.
    QStringList arguments{QStringLiteral("Brellwick")};
    // A zero byte ends a word, so words may hold spaces, quotes and line breaks.
    for (const std::string& word : Fuzz::split(Fuzz::Input(data, size).rest(), '\0'))
        arguments << QString::fromUtf8(Fuzz::toBytes(word));

    Reader reader(QStringLiteral("Brellwick"));
    if (!reader.read(arguments) || reader.isSet(QStringLiteral("help")))
        return 0;
    const std::unique_ptr<AbstractRunnable> runnable(reader.createRunnable());
    FUZZ_CHECK(runnable != nullptr, "no runnable");

    auto isSet = [&](const char* name) { return reader.isSet(QString::fromLatin1(name)); };
    auto value = [&](const char* name) { return reader.value(QString::fromLatin1(name)); };
    // The first match wins, so the order of these branches is the rule under test: "--ping
    // --cleanup" must still give the clean-up.
    if (isSet("library-test")) {
        as<LibraryTestRunnable>(runnable, "library test");
    } else if (isSet("cleanup")) {
        as<CleanUpRunnable>(runnable, "clean-up");
    } else if (isSet("settings")) {
        as<SettingsUtilityRunnable>(runnable, "settings utility");
    } else if (isSet("ping")) {
        as<LatencyCheckRunnable>(runnable, "latency check");
    } else if (isSet("service-address") || isSet("service-port")) {
        // True when just one of the two is set. It is asked before the port is read, so an address
        // alone expects this error and not the one for a bad port.
        if (isSet("service-address") != isSet("service-port")) {
            FUZZ_CHECK(as<FatalErrorRunnable>(runnable, "error for half a service")->exitCode() == 1, "exit code");
        } else if (const std::optional<quint16> expected = port(value("service-port"))) {
            auto* alone = as<HalvorenFrontendMainRunnable>(runnable, "front end alone");
            FUZZ_CHECK(alone->port() == *expected, "the service port");
        } else {
            expectFatalPort(runnable, value("service-port"));
        }
    } else if (isSet("guiSettingsUtility")) {
        // A good port falls through to the whole application, which checks it there.
        as<GuiSettingsUtilityRunnable>(runnable, "GUI settings utility");
    } else if (isSet("enable-websocket") && !port(value("enable-websocket"))) {
        expectFatalPort(runnable, value("enable-websocket"));
    } else {
        auto* main = as<HalvorenMainRunnable>(runnable, "whole application");
        // Any value but exactly "test", or none, must leave the test environment off.
        FUZZ_CHECK(main->isTestEnvironment() == (value("environment") == QLatin1String("test")), "environment");
        FUZZ_CHECK(main->isMultiWindows() == isSet("beta-multi-windows"), "multiple windows");
        FUZZ_CHECK(main->usesWebSocket() == isSet("enable-websocket"), "the WebSocket");
        // The dereference holds because the branch before took every value that port() refuses.
        if (isSet("enable-websocket"))
            FUZZ_CHECK(main->webSocketPort() == *port(value("enable-websocket")), "the WebSocket port");
        FUZZ_CHECK(main->recordsSession() == isSet("record-session"), "recording");
        if (isSet("record-session"))
            FUZZ_CHECK(main->traceFile() == value("record-session"), "the trace file");
    }
    return 0;
}
