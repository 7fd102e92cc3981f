// Stands in a test bundle as Contents/Helpers/Kalvix when a test needs a
// tool that answers as it is told: it reads the caller proof the way the
// real tool does (two lines, byte by byte), records the call and answers
// from files of the directory named by HALVOREN_FAKE_TOOL_DIR:
//   count                 calls so far; call N is numbered from 1
//   call-N                its argument vector, NUL-separated
//   stdin-N               the bytes read from standard input, then any more
//                         that were already waiting
//   psk-N                 for SetWireGuardPeer: "mode=<octal> size=<bytes>"
//                         and the content of the preshared-key file
//   out[-N], err[-N]      what to print on standard output and error
//   status[-N]            the exit status (default 0); "hang" never ends

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string g_directory;

bool readFile(const std::string& name, std::string& content)
{
    std::ifstream file(g_directory + "/" + name, std::ios::binary);
    if (!file)
        return false;
    std::ostringstream data;
    data << file.rdbuf();
    content = data.str();
    return true;
}

void writeFile(const std::string& name, const std::string& content)
{
    std::ofstream(g_directory + "/" + name, std::ios::binary | std::ios::trunc) << content;
}

// The numbered file of this call, else the plain one.
bool answer(const std::string& name, int call, std::string& content)
{
    return readFile(name + "-" + std::to_string(call), content) || readFile(name, content);
}

std::string readProof()
{
    std::string bytes;
    int lines = 0;
    while (lines < 2 && bytes.size() < 400) {
        char c;
        const ssize_t got = ::read(STDIN_FILENO, &c, 1);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        bytes.push_back(c);
        lines += c == '\n';
    }
    // Whatever else was written at the same time.
    const int flags = ::fcntl(STDIN_FILENO, F_GETFL);
    ::fcntl(STDIN_FILENO, F_SETFL, flags | O_NONBLOCK);
    char buffer[256];
    ssize_t got;
    while ((got = ::read(STDIN_FILENO, buffer, sizeof buffer)) > 0)
        bytes.append(buffer, static_cast<size_t>(got));
    ::fcntl(STDIN_FILENO, F_SETFL, flags);
    return bytes;
}

} // namespace

int main(int argc, char** argv)
{
    const char* directory = std::getenv("HALVOREN_FAKE_TOOL_DIR");
    if (!directory)
        return 120;
    g_directory = directory;

    const std::string proof = readProof();
    std::string counter;
    const int call = (readFile("count", counter) ? std::atoi(counter.c_str()) : 0) + 1;
    writeFile("count", std::to_string(call));
    const std::string number = std::to_string(call);
    std::string arguments;
    for (int i = 0; i < argc; ++i)
        arguments += std::string(argv[i]) + '\0';
    writeFile("call-" + number, arguments);
    writeFile("stdin-" + number, proof);

    if (argc > 5 && std::string(argv[1]) == "SetWireGuardPeer") {
        struct stat info = {};
        std::string record = "missing\n";
        if (::stat(argv[5], &info) == 0) {
            std::ifstream key(argv[5], std::ios::binary);
            std::ostringstream content;
            content << key.rdbuf();
            char mode[16];
            std::snprintf(mode, sizeof mode, "%o", static_cast<unsigned>(info.st_mode & 07777));
            record = std::string("mode=") + mode + " size=" + std::to_string(info.st_size) + "\n" + content.str();
        }
        writeFile("psk-" + number, record);
    }

    std::string text;
    if (answer("out", call, text))
        std::fwrite(text.data(), 1, text.size(), stdout);
    if (answer("err", call, text))
        std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stdout);
    std::fflush(stderr);
    std::string status;
    if (answer("status", call, status) && status.rfind("hang", 0) == 0) {
        while (true)
            ::pause();
    }
    return std::atoi(status.c_str());
}
