#include "platform/standin/standinstate.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

extern char** environ;

namespace {

// Makes each leading part of an absolute path in turn: for "/a/b" first "/a", then "/a/b".
// Starting at 1 skips the root slash. Parts that already exist are fine.
bool makeDirectories(const std::string& path)
{
    size_t position = 1;
    while (position <= path.size()) {
        size_t end = path.find('/', position);
        if (end == std::string::npos)
            end = path.size();
        const std::string prefix = path.substr(0, end);
        if (::mkdir(prefix.c_str(), 0755) != 0 && errno != EEXIST)
            return false;
        position = end + 1;
    }
    return true;
}

// The state directory belongs to root and only root may enter it: nobody
// else can read the state, plant a file in it or hold its lock. A directory
// of an older layout that others could enter is narrowed.
bool ownDirectory(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos || !makeDirectories(path.substr(0, slash)))
        return false;
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    // mkdir also says EEXIST for a file or a link, so what is there is examined. lstat does not
    // follow a link, which therefore fails the directory test.
    struct stat info = {};
    if (::geteuid() != 0 || ::lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)
        || info.st_uid != 0)
        return false;
    return (info.st_mode & 07777) == 0700 || ::chmod(path.c_str(), 0700) == 0;
}

// Keeps a logged argument on one line and in one field. The backslash is escaped too, so a real
// tab and the two characters "\t" stay distinct.
std::string escaped(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\t')
            out += "\\t";
        else if (c == '\n')
            out += "\\n";
        else
            out.push_back(c);
    }
    return out;
}

bool writeAll(int fd, const std::string& text)
{
    size_t done = 0;
    while (done < text.size()) {
        // write may take only part of the text, so the loop goes on from what was taken.
        const ssize_t written = ::write(fd, text.data() + done, text.size() - done);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<size_t>(written);
    }
    return true;
}

} // namespace

// Empty fields are kept, which rows with no gateway rely on: split at commas, "a,,b" gives three
// fields. An empty line gives one empty field.
std::vector<std::string> splitFields(const std::string& line, char separator)
{
    std::vector<std::string> fields;
    size_t start = 0;
    while (true) {
        const size_t end = line.find(separator, start);
        if (end == std::string::npos) {
            fields.push_back(line.substr(start));
            return fields;
        }
        fields.push_back(line.substr(start, end - start));
        start = end + 1;
    }
}

// Exactly `limit` bytes are accepted; more fails with EFBIG. After a failed read `content` may
// hold a part of the file, so it is only meaningful on true.
bool readBounded(const std::string& path, size_t limit, std::string& content)
{
    content.clear();
    // Non-blocking, so that a pipe or terminal named in a file cannot stall us.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    char buffer[4096];
    while (true) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            // close may change errno, and callers look at it to learn why the read failed.
            const int error = errno;
            ::close(fd);
            errno = error;
            return got == 0;
        }
        content.append(buffer, static_cast<size_t>(got));
        if (content.size() > limit) {
            ::close(fd);
            errno = EFBIG;
            return false;
        }
    }
}

// Processes in one namespace see the same inode and so share a directory and its lock. If the
// inode cannot be read, the directory is "net-0".
StandinState::StandinState()
{
    struct stat info = {};
    const unsigned long long inode =
        ::stat("/proc/self/ns/net", &info) == 0 ? static_cast<unsigned long long>(info.st_ino) : 0;
    m_directory = systemRoot() + "/var/standin/net-" + std::to_string(inode);
}

StandinState::~StandinState()
{
    // Closing the descriptor gives up the lock. Being close-on-exec, it is not carried into
    // programs that are started meanwhile.
    if (m_lockFd >= 0)
        ::close(m_lockFd);
}

std::string StandinState::systemRoot()
{
    return STANDIN_SYSTEM_ROOT;
}

bool StandinState::lock()
{
    if (!ownDirectory(m_directory))
        return false;
    // Locked only through a descriptor open for writing, which only root
    // can have: a lock anybody could take would let anybody stall us.
    const std::string path = m_directory + "/lock";
    m_lockFd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    // The mode given to open applies only to a newly made file; this also narrows one that was
    // already there.
    if (m_lockFd < 0 || ::fchmod(m_lockFd, 0600) != 0)
        return false;
    while (::flock(m_lockFd, LOCK_EX) != 0) {
        if (errno != EINTR)
            return false;
    }
    return true;
}

// The marker counts only as a regular file owned by root; a link does not. It is looked up afresh
// on each call.
bool StandinState::namespaceMode() const
{
    struct stat info = {};
    const std::string marker = m_directory + "/" + NamespaceMarker;
    return ::lstat(marker.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == 0;
}

bool StandinState::readFile(const std::string& name, std::string& content) const
{
    return readBounded(m_directory + "/" + name, MaxStateFileSize, content);
}

// Replaces the file whole: the text goes to a temporary file beside it, which is then renamed over
// the old one. A reader sees the old content or the new, and a failed write leaves the old in
// place.
bool StandinState::writeFile(const std::string& name, const std::string& content) const
{
    // What could not be read back would leave every later run, of any
    // user, without its state.
    if (content.size() > MaxStateFileSize) {
        errno = EFBIG;
        return false;
    }
    const std::string path = m_directory + "/" + name;
    const std::string temporary = path + ".tmp." + std::to_string(::getpid());
    ::unlink(temporary.c_str()); // left over from an earlier run with this pid
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0)
        return false;
    const bool written = writeAll(fd, content);
    ::close(fd);
    if (!written || ::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

// A file that was not there counts as removed.
bool StandinState::removeFile(const std::string& name) const
{
    const std::string path = m_directory + "/" + name;
    return ::unlink(path.c_str()) == 0 || errno == ENOENT;
}

bool StandinState::readTable(const std::string& name,
                             std::vector<std::vector<std::string>>& rows) const
{
    rows.clear();
    std::string content;
    // A file that does not exist is an empty table, not an error. A caller that needs the
    // difference has to ask readFile.
    if (!readFile(name, content))
        return errno == ENOENT;
    size_t start = 0;
    while (start < content.size()) {
        size_t end = content.find('\n', start);
        if (end == std::string::npos)
            end = content.size();
        const std::string line = content.substr(start, end - start);
        if (!line.empty())
            rows.push_back(splitFields(line));
        start = end + 1;
    }
    return true;
}

// Fields are written as they are, without escaping, so none may contain a tab or a newline:
// readTable would split it.
bool StandinState::writeTable(const std::string& name,
                              const std::vector<std::vector<std::string>>& rows) const
{
    std::string content;
    for (const auto& row : rows) {
        for (size_t i = 0; i < row.size(); ++i)
            content += (i == 0 ? "" : "\t") + row[i];
        content += "\n";
    }
    return writeFile(name, content);
}

void StandinState::recordCall(int argc, char** argv, int status) const
{
    size_t environmentSize = 0;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry)
        ++environmentSize;
    std::string line = std::to_string(status) + "\t" + std::to_string(environmentSize);
    // Stops adding arguments once the line is too long; it is then cut and marked with "...".
    for (int i = 0; i < argc && line.size() <= MaxCallLine; ++i)
        line += "\t" + escaped(argv[i]);
    if (line.size() > MaxCallLine)
        line = line.substr(0, MaxCallLine) + "...";
    line += "\n";
    const std::string path = m_directory + "/calls";
    struct stat info = {};
    if (::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)
        && static_cast<size_t>(info.st_size) + line.size() > MaxCallsSize) {
        // Keep the newer half, from a line's start.
        std::string calls;
        if (readFile("calls", calls)) {
            // With 100 bytes, the search starts at 50; a newline at 57 keeps everything from 58
            // on. With no newline in the second half, nothing is kept.
            const size_t cut = calls.find('\n', calls.size() / 2);
            writeFile("calls", cut == std::string::npos ? std::string() : calls.substr(cut + 1));
        }
    }
    // Opened only after the trimming, because writeFile puts a new file under this name; a
    // descriptor opened earlier would append to the replaced one.
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0)
        return;
    writeAll(fd, line);
    ::close(fd);
}
