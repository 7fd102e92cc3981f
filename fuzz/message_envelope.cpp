// The message envelope between front and back ends and every message
// reader behind it. Input: a byte that picks the side and the cuts, then
// the byte stream. The receiver takes any cut of the stream: fed whole or
// in pieces, the same calls arrive up to the first closed connection, and
// its buffer never holds more than its limit.

#include "messaging/backendmessagefactory.h"
#include "messaging/frontendmessagefactory.h"
#include "messaging/vpnbackendjsonprotomessagereceiver.h"
#include "messaging/vpnfrontendjsonprotomessagereceiver.h"
#include "messaging/recorders.h"
#include "support/appfuzz.h"

namespace {

constexpr int Limit = 4096;

template<typename Receiver, typename Recorder, typename Factory>
class Probe : public Receiver
{
public:
    Probe(Recorder& recorder, Factory& factory)
        : Receiver(recorder, Limit, factory)
        , m_recorder(recorder)
    {
    }
    void closeConnection() override
    {
        if (!closed)
            callsAtClose = m_recorder.calls.size();
        closed = true;
    }
    qsizetype held() const { return this->buffer.size(); }

    bool closed = false;
    qsizetype callsAtClose = 0;

private:
    Recorder& m_recorder;
};

template<typename Receiver, typename Recorder, typename Factory>
QList<RecordedCall> feed(const QList<QByteArray>& chunks, bool& overLimit)
{
    Recorder recorder;
    Factory factory;
    Probe<Receiver, Recorder, Factory> probe(recorder, factory);
    overLimit = false;
    qsizetype total = 0;
    for (const QByteArray& chunk : chunks) {
        total += chunk.size();
        probe.dataReceived(chunk);
        FUZZ_CHECK(probe.held() <= Limit, "the buffer passed its limit");
        if (total > Limit)
            overLimit = true;
    }
    QList<RecordedCall> calls = recorder.calls;
    if (probe.closed)
        calls = calls.mid(0, probe.callsAtClose);
    return calls;
}

template<typename Receiver, typename Recorder, typename Factory>
void compare(const QByteArray& stream, const QList<QByteArray>& pieces)
{
    bool overWhole = false;
    bool overPieces = false;
    const QList<RecordedCall> whole = feed<Receiver, Recorder, Factory>({stream}, overWhole);
    const QList<RecordedCall> cut = feed<Receiver, Recorder, Factory>(pieces, overPieces);
    if (!overWhole && !overPieces)
        FUZZ_CHECK(whole == cut, "a cut stream gives other calls");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fuzz::initApplication();
    Fuzz::Input input(data, size);
    const uint8_t mode = input.byte();
    const uint8_t step = input.byte();
    const QByteArray stream = Fuzz::toBytes(input.rest());
    QList<QByteArray> pieces;
    const qsizetype length = 1 + step % 61;
    for (qsizetype i = 0; i < stream.size(); i += length)
        pieces.append(stream.mid(i, length));
    if (mode & 1)
        compare<VpnBackendJsonProtoMessageReceiver, RecordingBackend, BackendMessageFactory>(stream, pieces);
    else
        compare<VpnFrontendJsonProtoMessageReceiver, RecordingFrontend, FrontendMessageFactory>(stream, pieces);
    return 0;
}
