// openvpn as the bundle ships it: the engine beside this program
// ("openvpn-engine"), with the options this openvpn no longer knows put into
// its present words. "--ncp-disable --cipher C" fixed the data cipher; the
// engine says that with "--data-ciphers C", and with
// "--data-ciphers-fallback C" for servers that do not negotiate the cipher
// (without it the engine gives up on them). Scrambling is not built into
// this engine and is refused rather than silently left out.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

std::string ownDirectory()
{
    char buffer[4096];
    const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length <= 0)
        return std::string();
    const std::string path(buffer, static_cast<size_t>(length));
    return path.substr(0, path.rfind('/'));
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--ncp-disable") {
            if (i + 2 < argc && std::strcmp(argv[i + 1], "--cipher") == 0) {
                arguments.push_back("--data-ciphers");
                arguments.push_back(argv[i + 2]);
                arguments.push_back("--data-ciphers-fallback");
                arguments.push_back(argv[i + 2]);
                i += 2;
                continue;
            }
            std::fprintf(stderr, "openvpn: --ncp-disable is understood only when --cipher "
                                 "follows it\n");
            return 1;
        }
        if (argument == "--scramble") {
            std::fprintf(stderr, "openvpn: --scramble is not supported by this openvpn; "
                                 "choose a connection without scrambling\n");
            return 1;
        }
        arguments.push_back(argument);
    }

    const std::string directory = ownDirectory();
    if (directory.empty()) {
        std::fprintf(stderr, "openvpn: cannot find its own directory\n");
        return 1;
    }
    const std::string engine = directory + "/openvpn-engine";
    std::vector<char*> engineArgv;
    engineArgv.push_back(const_cast<char*>(engine.c_str()));
    for (const std::string& argument : arguments)
        engineArgv.push_back(const_cast<char*>(argument.c_str()));
    engineArgv.push_back(nullptr);
    ::execve(engine.c_str(), engineArgv.data(), environ);
    std::fprintf(stderr, "openvpn: cannot start %s: %s\n", engine.c_str(), std::strerror(errno));
    return 1;
}
