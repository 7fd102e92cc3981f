// The preference, parameter and DNS-entry JSON readers of the model, as the
// messages and the stored settings use them. Input: a byte that picks the
// reader, then the JSON object. What a reader accepts writes back to an
// object that reads to the same object again.

#include "messaging/backendmessagefactory.h"
#include "messaging/frontendmessagefactory.h"
#include "model/connectionparameters.h"
#include "model/connectionpreferences.h"
#include "model/dnslistentry.h"
#include "model/jsonmessageexception.h"
#include "support/appfuzz.h"

#include <QJsonDocument>

namespace {

// Takes one reader as a lambda that reads an object and writes it out again, and applies it twice:
// to the input, then to its own output. A refusal in the first pass ends the trip quietly, a
// refusal in the second is a failure, and the two outputs must be equal. The entry point picks by
// the first byte which two readers get the object.
template<typename Read>
void roundTrip(const QJsonObject& json, Read read, const char* what)
{
    QJsonObject first;
    try {
        first = read(json);
    } catch (const JsonMessageException&) {
        return;
    }
    QJsonObject second;
    try {
        second = read(first);
    } catch (const JsonMessageException&) {
        FUZZ_CHECK(false, std::string(what) + ": its own message is refused: "
                              + QJsonDocument(first).toJson(QJsonDocument::Compact).toStdString());
    }
    // The input itself is not compared. If a reader drops an unknown member or fills in a default,
    // that shows in both outputs and passes; only a change between first and second pass fails.
    FUZZ_CHECK(first == second, std::string(what) + ": reads differently from its own message: "
                                    + QJsonDocument(first).toJson(QJsonDocument::Compact).toStdString());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fuzz::initApplication();
    Fuzz::Input input(data, size);
    const uint8_t which = input.byte();
    // Text that is not a JSON object becomes an empty object, so the readers meet that case as
    // well.
    const QJsonObject json = QJsonDocument::fromJson(Fuzz::toBytes(input.rest())).object();
    const BackendMessageFactory backend;
    const FrontendMessageFactory frontend;
    // Every byte value picks a case: 6 % 4 gives 2, and a remainder of 3 goes to the default
    // branch.
    switch (which % 4) {
    case 0:
        roundTrip(json, [](const QJsonObject& o) { return ConnectionPreferences::fromJsonMessage(o)->toJsonMessage(); },
                  "preferences");
        // A refusal in the first trip returns from roundTrip only, so the factory still gets the
        // same object.
        roundTrip(json, [&](const QJsonObject& o) { return backend.connectionPreferencesFromJsonMessage(o)->toJsonMessage(); },
                  "preferences through the factory");
        break;
    case 1:
        roundTrip(json, [](const QJsonObject& o) { return ConnectionParameters::fromJsonMessage(o)->toJsonMessage(); },
                  "parameters");
        roundTrip(json, [&](const QJsonObject& o) { return backend.connectionParametersFromJsonMessage(o)->toJsonMessage(); },
                  "parameters through the factory");
        break;
    case 2:
        roundTrip(json, [&](const QJsonObject& o) { return frontend.createConnectionParameters(o)->toJsonMessage(); },
                  "parameters to the front end");
        roundTrip(json, [&](const QJsonObject& o) { return frontend.toJsonMessage(frontend.createByteCount(o)); },
                  "byte count");
        break;
    default:
        roundTrip(json, [](const QJsonObject& o) { return DnsListEntry::fromJsonMessage(o).toJsonMessage(); },
                  "DNS entry");
        roundTrip(json, [&](const QJsonObject& o) { return backend.toJsonMessage(backend.createDnsListEntry(o)); },
                  "DNS entry through the factory");
        break;
    }
    return 0;
}
