// Kalvix: runs one privileged step for the application of its own bundle.
// It proves its caller, builds one command from its command line and runs
// it, mostly by replacing itself with a system program or a VPN engine.

#include "helper-tool/commandfactory.h"
#include "helper-tool/exceptions.h"
#include "helper-tool/output.h"
#include "helper-tool/processhygiene.h"
#include "helper-tool/securitycheck.h"

#include <memory>
#include <string>

int main(int argc, char** argv)
{
    ProcessHygiene::sanitize();

    if (argc < 2) {
        Output::toStdout("Missing command!\n");
        return -1;
    }

    {
        const SecurityCheck check;
        try {
            check.passPhraseVerified();
            check.myPathVerified();
            check.parentPathVerified();
        } catch (const SecurityException& e) {
            Output::toStderr("Err " + std::to_string(e.getCode()) + "\n");
            return e.getExitStatus();
        }
    }

    CommandFactory factory(argc, argv);
    const std::unique_ptr<Command> command = factory.createCommand();
    int result = -1;
    try {
        result = command->execute();
    } catch (const ExecFailedException& e) {
        Output::toStderr(e.toString());
        result = -1;
    }
    return result;
}
