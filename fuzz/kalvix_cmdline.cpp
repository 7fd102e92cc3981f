// The tool's command line, after the caller proof: NUL-separated words,
// the command first. The tool's own exec() is replaced here (this target
// compiles every source of the tool but that one), so a command that would
// start a program records what it would start instead. A command line that
// is refused, unknown or names an untrusted program starts nothing; one that
// starts a program hands it no argument of the caller's that could be read
// as an option, and never a program the caller named.
//
// The latency check is built but not run: it sends a real ping.

#include "helper-tool/command.h"
#include "helper-tool/commandfactory.h"
#include "helper-tool/exceptions.h"
#include "helper-tool/latencycheckcommand.h"
#include "helper-tool/reportcommands.h"
#include "support/fuzzcheck.h"

#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace {

struct ExecReached
{
};

bool g_execReached = false;
// Set when the program came from the tool's own table of system programs:
// its path is fixed at build time, so a caller's word of the same text is
// only a coincidence, not a program the caller chose.
bool g_execFixed = false;
std::string g_execPath;
std::vector<std::string> g_execArguments;

} // namespace

Command::~Command() = default;

void AbstractExecCommand::exec(const std::string& path, const std::vector<std::string>& arguments) const
{
    g_execReached = true;
    g_execPath = path;
    g_execArguments = arguments;
    throw ExecReached();
}

void AbstractExecCommand::execSystemProgram(SystemPrograms::Program program,
                                            const std::vector<std::string>& arguments) const
{
    g_execFixed = true;
    exec(SystemPrograms::path(program), arguments);
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The report commands write to standard output; keep the run quiet.
    const int null = ::open("/dev/null", O_WRONLY);
    if (null >= 0) {
        ::dup2(null, STDOUT_FILENO);
        ::close(null);
    }
    return 0;
}

namespace {

// Builds and runs the command of the words; true when it started a program.
bool run(std::vector<std::string> words, bool& refused)
{
    words.insert(words.begin(), "Kalvix");
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    CommandFactory factory(int(words.size()), argv.data());
    const std::unique_ptr<Command> command = factory.createCommand();
    FUZZ_CHECK(command != nullptr, "no command");
    refused = dynamic_cast<ExceptionCommand*>(command.get()) || dynamic_cast<UnknownCommand*>(command.get())
        || dynamic_cast<PathRefusedCommand*>(command.get());
    if (dynamic_cast<LatencyCheckCommand*>(command.get()))
        return false;
    g_execReached = false;
    g_execFixed = false;
    try {
        command->execute();
    } catch (const ExecReached&) {
    } catch (const ExecFailedException&) {
    } catch (const SecurityException&) {
    }
    return g_execReached;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 16 * 1024)
        return 0;
    const std::vector<std::string> words =
        Fuzz::split(std::string(reinterpret_cast<const char*>(data), size), '\0');
    if (words.size() > 64)
        return 0;
    bool refused = false;
    if (!run(words, refused))
        return 0;
    FUZZ_CHECK(!refused, "a refused command line started " + g_execPath);
    const std::vector<std::string> callerWords(words.begin() + 1, words.end());
    for (const std::string& word : callerWords)
        FUZZ_CHECK(g_execFixed || word.empty() || word != g_execPath, "started the caller's program " + word);

    // Again with a mark on every word of the caller's that begins with "-",
    // so that one reaching the program as it stands is told apart from the
    // tool's own options of the same text.
    bool marked = false;
    std::vector<std::string> markedWords = words;
    for (size_t i = 1; i < markedWords.size(); ++i) {
        if (!markedWords[i].empty() && markedWords[i][0] == '-') {
            markedWords[i] += "~";
            marked = true;
        }
    }
    if (!marked || !run(markedWords, refused))
        return 0;
    for (const std::string& argument : g_execArguments) {
        if (argument.empty() || argument[0] != '-' || argument.back() != '~')
            continue;
        for (size_t i = 1; i < markedWords.size(); ++i)
            FUZZ_CHECK(argument != markedWords[i],
                       "the caller's " + words[i] + " reaches " + g_execPath + " as an option");
    }
    return 0;
}
