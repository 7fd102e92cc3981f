// The in-process vpnc script over the environment openconnect sends, one
// "name=value" a line. The variables come from a root process and become
// arguments of privileged steps, so: a refused environment takes no step
// at all, and every step that is taken gets a usable address, a netmask of
// leading ones and a tun device name.

#include "engines/openconnect/vpncscript.h"
#include "engines/openvpn/pushedoptions.h"
#include "fixtures/recordingvpninterface.h"
#include "messaging/recorders.h"
#include "model/nullconnectionparameters.h"
#include "support/appfuzz.h"
#include "support/tunnelsteps.h"


extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fuzz::initApplication();
    PushedOptions options;
    for (const QByteArray& line : Fuzz::bytes(data, size).split('\n'))
        options.addOption(QString::fromUtf8(line));

    Fuzz::StepOs os;
    auto vpnInterface = QSharedPointer<RecordingVpnInterface>::create();
    RecordingFrontend frontend;
    const QSharedPointer<ConnectionParameters> parameters(NullConnectionParametersFactory::create());
    const bool done = runVpncScript(os, vpnInterface, parameters, frontend, options);

    const QStringList steps = os.steps + vpnInterface->calls;
    if (!done) {
        FUZZ_CHECK(steps.isEmpty(), "a refused environment took steps: " + steps.join(QLatin1String("; ")).toStdString());
        FUZZ_CHECK(!frontend.calls.isEmpty(), "a refused environment told nobody");
    }
    for (const QString& step : steps)
        Fuzz::checkStep(step);
    return 0;
}
