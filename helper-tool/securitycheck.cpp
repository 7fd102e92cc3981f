/*
 * Decides whether the tool may run for its caller and whether the programs it would start belong
 * to its own bundle. The Result methods take their inputs as arguments and return 0 or an error
 * code; the Verified methods fetch the live values and throw SecurityException with the code. Path
 * tests compare text with the tool's own path, and those for programs and scripts then check owner
 * and mode of each path component on disk. The challenge test consumes two lines of standard
 * input.
 */
#include "helper-tool/securitycheck.h"

#include "helper-tool/decimal.h"
#include "helper-tool/exceptions.h"
#include "helper-tool/sha256.h"
#include "kalvixbuild.h"

#include <cerrno>
#include <cstring>
#ifdef __APPLE__
#include <libproc.h>
#endif
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr size_t ProcessPathBufferSize = 4096;

bool endsWith(const std::string& text, const std::string& suffix)
{
    return text.size() >= suffix.size()
        && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Cuts by length without looking at what is removed, so callers check the suffix themselves where
// it matters. A count of the full length or more gives an empty string.
std::string withoutEnd(const std::string& text, size_t count)
{
    return count >= text.size() ? std::string() : text.substr(0, text.size() - count);
}

// Looks at whole components: /a/../b and /a/.. match, /a/..b does not.
bool hasParentComponent(const std::string& path)
{
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        if (path.compare(start, end - start, "..") == 0 && end - start == 2)
            return true;
        start = end + 1;
    }
    return false;
}

// A plain text comparison: the prefix has to end in a slash, or /a/bin would also match /a/binary.
bool startsWithWhole(const std::string& path, const std::string& prefix)
{
    return path.size() >= prefix.size() && path.compare(0, prefix.size(), prefix) == 0;
}

// Reads one line from standard input, one byte at a time so that nothing
// after the challenge is taken from the program that follows.
std::string readLine()
{
    std::string line;
    while (line.size() < SecurityCheck::MaxLineLength) {
        char c;
        const ssize_t got = ::read(STDIN_FILENO, &c, 1);
        if (got < 0 && errno == EINTR)
            continue;
        // End of input and a read error end the line with what has arrived, possibly nothing. At
        // the length limit the loop stops too, and the rest stays for the next read.
        if (got <= 0 || c == '\n')
            break;
        line.push_back(c);
    }
    return line;
}

// Returns 0, 14 (no digits) or 15 (out of the signed 64-bit range).
int parseTimeStamp(const std::string& text, int64_t& value)
{
    switch (Decimal::parseLeading(text, INT64_MIN, INT64_MAX, value)) {
    case Decimal::Result::Ok:
        return 0;
    case Decimal::Result::NoDigits:
        return 14;
    case Decimal::Result::OutOfRange:
        break;
    }
    return 15;
}

bool equalInConstantTime(const std::string& a, const std::string& b)
{
    // A length mismatch returns at once; for equal lengths every byte is compared, so the time
    // taken does not show where the first difference is.
    if (a.size() != b.size())
        return false;
    unsigned char difference = 0;
    for (size_t i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

// The executable of a process; empty when it is not available.
std::string processPath(pid_t pid)
{
    char buffer[ProcessPathBufferSize];
#ifdef __APPLE__
    const int length = ::proc_pidpath(pid, buffer, sizeof buffer);
#else
    const std::string link = "/proc/" + std::to_string(pid) + "/exe";
    const ssize_t length = ::readlink(link.c_str(), buffer, sizeof buffer);
#endif
    // readlink cuts a long path without an error, so a completely filled buffer counts as no path.
    if (length < 1 || static_cast<size_t>(length) >= sizeof buffer)
        return std::string();
    return std::string(buffer, static_cast<size_t>(length));
}

} // namespace

// The helper's file name repeats the end of its suffix, and resourcesAppBinPathResult relies on
// the folder above being Helpers; change them together.
SecurityCheck::SecurityCheck()
    : m_helperSuffix("/Contents/Helpers/Kalvix")
    , m_helperFileName("Kalvix")
    , m_applicationSuffix("/Contents/MacOS/Brellwick")
    , m_siblingSuffix("/Contents/MacOS/Farrowen")
{
}

int64_t SecurityCheck::wallClockMs()
{
    timeval now = {};
    ::gettimeofday(&now, nullptr);
    return int64_t(now.tv_sec) * 1000 + int64_t(now.tv_usec) / 1000;
}

int SecurityCheck::challengeResult(const std::string& line1, const std::string& line2,
                                   int64_t nowMs) const
{
    int64_t stamp = 0;
    if (const int code = parseTimeStamp(line1, stamp))
        return code;

    // The secret is put together here and wiped after use.
    static const unsigned char block1[16] = KALVIX_SECRET_BLOCK_1;
    static const unsigned char block2[16] = KALVIX_SECRET_BLOCK_2;
    static const unsigned char block3[16] = KALVIX_SECRET_BLOCK_3;
    static const unsigned char tail[4] = KALVIX_SECRET_TAIL;
    unsigned char secret[51];
    // The copies must stay in this order: the tail starts at offset 47, over the last byte of the
    // third block, which makes 51 bytes in all.
    std::memcpy(secret, block1, 16);
    std::memcpy(secret + 16, block2, 16);
    std::memcpy(secret + 32, block3, 16);
    std::memcpy(secret + 47, tail, 4);

    // The hash covers the parsed number as decimal text followed by the secret, not the characters
    // of line1.
    const std::string stampText = std::to_string(stamp);
    std::vector<unsigned char> input(stampText.begin(), stampText.end());
    input.insert(input.end(), secret, secret + sizeof secret);
    const std::string expected = sha256(input);
    ::explicit_bzero(secret, sizeof secret);
    ::explicit_bzero(input.data(), input.size());

    // Computed wide: a time-stamp near the ends of the 64-bit range must not
    // overflow into the window.
    const __int128 age = __int128(nowMs) - __int128(stamp);
    // The window is inclusive and reaches both ways, so a stamp slightly in the future passes. It
    // is tested before the hash, so a stale stamp gives 301 even when the hash is wrong too.
    if (age > TimeWindowMs || age < -TimeWindowMs)
        return 301;
    if (!equalInConstantTime(line2, expected))
        return 302;
    return 0;
}

void SecurityCheck::passPhraseVerified() const
{
    const std::string line1 = readLine();
    const std::string line2 = readLine();
    if (const int code = challengeResult(line1, line2, wallClockMs()))
        throw SecurityException(code);
}

std::string SecurityCheck::getMyPath() const
{
    const std::string path = processPath(::getpid());
    if (path.empty())
        throw SecurityException(104);
    return path;
}

std::string SecurityCheck::getMyParentPath() const
{
    const std::string path = processPath(::getppid());
    if (path.empty())
        throw SecurityException(105);
    return path;
}

int SecurityCheck::ownPathResult(const std::string& myPath) const
{
    return endsWith(myPath, m_helperSuffix) ? 0 : 401;
}

void SecurityCheck::myPathVerified() const
{
    if (const int code = ownPathResult(getMyPath()))
        throw SecurityException(code);
}

int SecurityCheck::parentPathResult(const std::string& myPath,
                                    const std::string& parentPath) const
{
    // 402 means the parent is neither of the two programs, 403 that the bundles differ. With the
    // tool at /X.app/Contents/Helpers/Kalvix, the parent /X.app/Contents/MacOS/Brellwick leaves
    // /X.app on both sides and passes.
    const std::string* matched = nullptr;
    if (endsWith(parentPath, m_applicationSuffix))
        matched = &m_applicationSuffix;
    else if (endsWith(parentPath, m_siblingSuffix))
        matched = &m_siblingSuffix;
    else
        return 402;
    // The parent's bundle is what is left without the suffix it ends with;
    // any other cut would let /X.appQ/Contents/MacOS/Farrowen pass as /X.app.
    const std::string myBundle = withoutEnd(myPath, m_helperSuffix.size());
    if (!endsWith(myPath, m_helperSuffix)
        || withoutEnd(parentPath, matched->size()) != myBundle)
        return 403;
    return 0;
}

void SecurityCheck::parentPathVerified() const
{
    const std::string myPath = getMyPath();
    const std::string parentPath = getMyParentPath();
    if (const int code = parentPathResult(myPath, parentPath))
        throw SecurityException(code);
}

int SecurityCheck::helpersPathResult(const std::string& myPath, const std::string& path) const
{
    // For /X.app/Contents/Helpers/Kalvix this leaves /X.app/Contents/Helpers/ with its slash.
    // Parent components are refused because they could lead out of the directory after a matching
    // prefix.
    const std::string directory = withoutEnd(myPath, m_helperFileName.size());
    if (directory.empty() || !startsWithWhole(path, directory) || hasParentComponent(path))
        return 404;
    return 0;
}

int SecurityCheck::helperProgramResult(const std::string& myPath, const std::string& path,
                                       const std::string& programName) const
{
    if (const int code = helpersPathResult(myPath, path))
        return code;
    const std::string directory = withoutEnd(myPath, m_helperFileName.size());
    // Exact equality narrows the test above from any file below the directory to one program.
    return path == directory + programName ? 0 : 404;
}

int SecurityCheck::resourcesAppBinPathResult(const std::string& myPath,
                                             const std::string& path) const
{
    const std::string directory = withoutEnd(myPath, m_helperFileName.size());
    // Takes off the 8 characters of "Helpers/", so /X.app/Contents/Helpers/ becomes
    // /X.app/Contents/Resources/app/bin/.
    const std::string scripts = withoutEnd(directory, 8) + "Resources/app/bin/";
    if (directory.empty() || !startsWithWhole(path, scripts) || hasParentComponent(path))
        return 405;
    return 0;
}

void SecurityCheck::helperProgramVerified(const std::string& path,
                                          const std::string& programName) const
{
    // The disk is looked at only when the text of the path passes; both failures give the same
    // code.
    if (helperProgramResult(getMyPath(), path, programName) != 0 || !ownedByRootThroughout(path))
        throw SecurityException(404);
}

void SecurityCheck::resourcesAppBinPathVerified(std::string path) const
{
    if (resourcesAppBinPathResult(getMyPath(), path) != 0 || !ownedByRootThroughout(path))
        throw SecurityException(405);
}

bool SecurityCheck::ownedByRootThroughout(const std::string& path)
{
    if (path.empty() || path[0] != '/')
        return false;
    // "/", then every longer prefix up to the file itself.
    size_t end = 0;
    // For /a/b the rounds look at /, /a and /a/b. lstat reports on a link itself, not on its
    // target.
    while (true) {
        const std::string prefix = end == 0 ? std::string("/") : path.substr(0, end);
        struct stat info = {};
        if (::lstat(prefix.c_str(), &info) != 0)
            return false;
        if (info.st_uid != 0)
            return false;
        const bool lastComponent = end == path.size();
        // A shared directory such as /tmp may be writable by all when its
        // sticky bit keeps others from renaming or removing what root owns
        // in it; the file itself never may.
        const bool stickyDirectory = !lastComponent && S_ISDIR(info.st_mode) && (info.st_mode & S_ISVTX) != 0;
        // Mode 1777 passes for a directory on the way, 0775 does not; neither would pass for the
        // last component.
        if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0 && !stickyDirectory)
            return false;
        if (lastComponent)
            return true;
        // Searching from end + 1 steps over the slash just handled. When no further slash follows,
        // the next round takes the whole path and is the last.
        end = path.find('/', end + 1);
        if (end == std::string::npos)
            end = path.size();
    }
}
