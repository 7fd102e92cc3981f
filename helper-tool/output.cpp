/*
 * Writes text straight to standard output or standard error, without buffering, until every byte
 * is out or write() fails.
 */
#include "helper-tool/output.h"

#include <cerrno>
#include <unistd.h>

namespace {

void writeAll(int fd, const std::string& text)
{
    const char* data = text.data();
    size_t left = text.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, left);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return; // nobody left to tell
        }
        // write() may take only part: if 4 of 10 bytes went out, the next round sends the other 6.
        data += written;
        left -= static_cast<size_t>(written);
    }
}

} // namespace

namespace Output {

void toStdout(const std::string& text)
{
    writeAll(STDOUT_FILENO, text);
}

void toStderr(const std::string& text)
{
    writeAll(STDERR_FILENO, text);
}

} // namespace Output
