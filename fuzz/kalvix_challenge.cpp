// The caller proof the tool reads from standard input: two lines, a time
// stamp and the SHA-256 of the stamp and the build's secret. Input: a mode
// byte, an 8-byte clock, then the bytes on standard input. In one mode the
// second line is replaced by the right answer to the first, so the time
// window is fuzzed too. The tool must take no byte beyond the two lines,
// read the stamp as strtoll does, and pass only the right answer in time.

#include "helper-tool/exceptions.h"
#include "helper-tool/securitycheck.h"
#include "helper-tool/sha256.h"
#include "kalvixbuild.h"
#include "support/fuzzcheck.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

std::string expectedAnswer(long long stamp)
{
    static const unsigned char block1[16] = KALVIX_SECRET_BLOCK_1;
    static const unsigned char block2[16] = KALVIX_SECRET_BLOCK_2;
    static const unsigned char block3[16] = KALVIX_SECRET_BLOCK_3;
    static const unsigned char tail[4] = KALVIX_SECRET_TAIL;
    const std::string text = std::to_string(stamp);
    std::vector<unsigned char> input(text.begin(), text.end());
    input.insert(input.end(), block1, block1 + 16);
    input.insert(input.end(), block2, block2 + 16);
    input.insert(input.end(), block3, block3 + 15);
    input.insert(input.end(), tail, tail + 4);
    return sha256(input);
}

// A line as the tool reads it: up to a line end (taken) or 1024 bytes.
std::string line(const std::string& in, size_t& position)
{
    std::string text;
    while (position < in.size() && text.size() < SecurityCheck::MaxLineLength) {
        const char c = in[position++];
        if (c == '\n')
            break;
        text.push_back(c);
    }
    return text;
}

// The result of the whole proof read from `stdinBytes`, and what the tool
// left unread.
int throughStandardInput(const std::string& stdinBytes, std::string& unread)
{
    int pipeFds[2];
    FUZZ_CHECK(::pipe(pipeFds) == 0, std::strerror(errno));
    FUZZ_CHECK(::write(pipeFds[1], stdinBytes.data(), stdinBytes.size()) == ssize_t(stdinBytes.size()),
               "pipe write");
    ::close(pipeFds[1]);
    const int savedStdin = ::dup(STDIN_FILENO);
    ::dup2(pipeFds[0], STDIN_FILENO);
    int code = 0;
    try {
        SecurityCheck().passPhraseVerified();
    } catch (const SecurityException& e) {
        code = e.getCode();
    }
    ::dup2(savedStdin, STDIN_FILENO);
    ::close(savedStdin);
    char buffer[4096];
    ssize_t got;
    while ((got = ::read(pipeFds[0], buffer, sizeof buffer)) > 0)
        unread.append(buffer, size_t(got));
    ::close(pipeFds[0]);
    return code;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fuzz::Input input(data, size);
    const uint8_t mode = input.byte();
    int64_t now = 0;
    for (int i = 0; i < 8; ++i)
        now = int64_t(uint64_t(now) << 8 | input.byte());
    std::string in = input.take(16 * 1024);

    size_t position = 0;
    const std::string line1 = line(in, position);
    const std::string givenLine2 = line(in, position);
    std::string line2 = givenLine2;

    // The stamp as strtoll reads it.
    errno = 0;
    char* end = nullptr;
    const long long stamp = std::strtoll(line1.c_str(), &end, 10);
    const bool noDigits = end == line1.c_str();
    const bool outOfRange = errno == ERANGE;
    if ((mode & 1) && !noDigits && !outOfRange)
        line2 = expectedAnswer(stamp);

    const SecurityCheck check;
    const int code = check.challengeResult(line1, line2, now);
    if (line1.find('\0') == std::string::npos) {
        if (noDigits)
            FUZZ_CHECK(code == 14, "no digits gave " + std::to_string(code));
        else if (outOfRange)
            FUZZ_CHECK(code == 15, "out of range gave " + std::to_string(code));
    }
    if (code == 0) {
        FUZZ_CHECK(line2 == expectedAnswer(stamp), "a wrong answer passed");
        const __int128 age = __int128(now) - __int128(stamp);
        FUZZ_CHECK(age <= SecurityCheck::TimeWindowMs && age >= -SecurityCheck::TimeWindowMs,
                   "a stale stamp passed");
    } else {
        FUZZ_CHECK(code == 14 || code == 15 || code == 301 || code == 302, std::to_string(code));
    }
    if ((mode & 1) && !noDigits && !outOfRange && line1.find('\0') == std::string::npos) {
        const __int128 age = __int128(now) - __int128(stamp);
        const bool inTime = age <= SecurityCheck::TimeWindowMs && age >= -SecurityCheck::TimeWindowMs;
        FUZZ_CHECK((code == 0) == inTime, "the right answer judged " + std::to_string(code));
    }

    // Read from standard input, the tool takes the two lines and no more.
    if (mode & 2) {
        std::string unread;
        const int fromStdin = throughStandardInput(in, unread);
        FUZZ_CHECK(unread == in.substr(position), "took bytes beyond the two lines");
        FUZZ_CHECK(fromStdin != 0 || givenLine2 == expectedAnswer(stamp), "a wrong answer passed");
    }
    return 0;
}
