// The output lines of the stealth tunnels' forwarders (stunnel, ss-local,
// the websocket tunnel client): what each line says, read as the handlers
// read it. Any line with a "!" is a stunnel error, whatever else it holds;
// the ready lines are found wherever they stand in a line, after any text
// and in any encoding; and the lines the programs print are recognised
// with anything before them.

#include "engines/tunnels/shadowsockshandler.h"
#include "engines/tunnels/stunnelhandler.h"
#include "engines/tunnels/wstunnelhandler.h"
#include "support/appfuzz.h"

namespace {

bool listensAtLoopback(const QByteArray& line)
{
    static const QByteArray text("listening at 127.0.0.1:");
    for (qsizetype at = line.indexOf(text); at >= 0; at = line.indexOf(text, at + 1)) {
        const qsizetype digit = at + text.size();
        if (digit < line.size() && line.at(digit) >= '0' && line.at(digit) <= '9')
            return true;
    }
    return false;
}

void checkLine(const QByteArray& line)
{
    using S = STunnelHandler::OutputLine;
    const S stunnel = STunnelHandler::readOutputLine(line);
    if (line.contains('!'))
        FUZZ_CHECK(stunnel == S::Error, "a stunnel line with '!'");
    else
        FUZZ_CHECK(stunnel == (line.contains("Configuration successful") ? S::Ready : S::Other), "a stunnel line");

    using SS = ShadowSocksHandler::OutputLine;
    const SS shadowsocks = ShadowSocksHandler::readOutputLine(line);
    SS expected = SS::Other;
    if (line.startsWith("TCP server listen failed."))
        expected = SS::BindFailed;
    else if (line.contains("error while loading shared libraries"))
        expected = SS::MissingLibraries;
    else if (listensAtLoopback(line))
        expected = SS::Listening;
    FUZZ_CHECK(shadowsocks == expected, "an ss-local line");

    for (const char* protocol : {"TCP", "UDP"}) {
        const QByteArray ready = QByteArray("Starting ") + protocol + " server listening cnx on";
        FUZZ_CHECK(WsTunnelHandler::isListeningLine(line, QString::fromLatin1(protocol)) == line.contains(ready),
                   "a websocket tunnel line");
        FUZZ_CHECK(WsTunnelHandler::isListeningLine(line, QString::fromLatin1(protocol).toLower())
                       == line.contains(ready),
                   "the protocol in lower case");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fuzz::initApplication();
    const QByteArray buffer = Fuzz::bytes(data, size);
    for (const QByteArray& line : buffer.split('\n'))
        checkLine(line);

    // The lines the programs print, after whatever the input's first line
    // holds.
    QByteArray prefix = buffer.left(buffer.indexOf('\n') < 0 ? buffer.size() : buffer.indexOf('\n'));
    prefix.replace('!', '.');
    FUZZ_CHECK(STunnelHandler::readOutputLine(prefix + "LOG5[ui]: Configuration successful")
                   == STunnelHandler::OutputLine::Ready,
               "stunnel's ready line");
    FUZZ_CHECK(STunnelHandler::readOutputLine(prefix + "[!] Error resolving") == STunnelHandler::OutputLine::Error,
               "stunnel's error line");
    if (!prefix.startsWith("TCP server listen failed.") && !prefix.contains("error while loading shared libraries"))
        FUZZ_CHECK(ShadowSocksHandler::readOutputLine(prefix + " INFO: listening at 127.0.0.1:12345")
                       == ShadowSocksHandler::OutputLine::Listening,
                   "ss-local's ready line");
    FUZZ_CHECK(WsTunnelHandler::isListeningLine(prefix + "Starting TCP server listening cnx on 127.0.0.1:10001",
                                                QStringLiteral("TCP")),
               "the websocket tunnel's ready line");
    return 0;
}
