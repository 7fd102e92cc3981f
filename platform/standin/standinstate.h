#pragma once

#include <string>
#include <vector>

// Where a stand-in keeps the state it changes: one directory per network
// namespace under the system root,
//   <root>/var/standin/net-<inode of /proc/self/ns/net>/
// so a test that runs in a namespace of its own sees a machine of its own.
// The host's state is the directory of the host's namespace. Files are
// tab-separated text, one record a line, replaced by a rename. The
// directory is root's alone (0700): the stand-ins run with root as their
// effective user, through the tool or as root.
class StandinState
{
public:
    // Name of the file that marks a namespace made by a test: route and
    // ifconfig then also apply their changes to the namespace itself.
    static constexpr const char* NamespaceMarker = "apply-in-namespace";

    StandinState();
    ~StandinState();

    static std::string systemRoot();
    const std::string& directory() const { return m_directory; }

    // Takes the lock of the directory (creating the directory), so that
    // runs in the same namespace do not interleave. False when the state
    // cannot be reached: not run as root, or the directory is not root's.
    bool lock();

    // A marker owned by root, written by the test that made the namespace.
    bool namespaceMode() const;

    // The largest state file a stand-in reads back, and so writes.
    static constexpr size_t MaxStateFileSize = 4 * 1024 * 1024;
    // The record of calls keeps about this much of its newest lines; a line
    // longer than MaxCallLine is cut.
    static constexpr size_t MaxCallsSize = 1024 * 1024;
    static constexpr size_t MaxCallLine = 16 * 1024;

    bool readFile(const std::string& name, std::string& content) const;
    // False, and nothing changed, when the file cannot be written or would
    // be larger than MaxStateFileSize (errno EFBIG).
    bool writeFile(const std::string& name, const std::string& content) const;
    bool removeFile(const std::string& name) const;

    // Tab-separated records; a missing file is an empty table.
    bool readTable(const std::string& name, std::vector<std::vector<std::string>>& rows) const;
    bool writeTable(const std::string& name, const std::vector<std::vector<std::string>>& rows) const;

    // Appends one line to "calls": status, size of the environment, then the
    // whole argument vector, tab-separated, with \\, \t and \n escaped. A
    // line past MaxCallLine ends in "..." instead; when the record would
    // grow past MaxCallsSize its older half is dropped.
    void recordCall(int argc, char** argv, int status) const;

private:
    std::string m_directory;
    int m_lockFd = -1;
};

// Splits at tabs, keeping empty fields.
std::vector<std::string> splitFields(const std::string& line, char separator = '\t');

// Reads a whole file of at most `limit` bytes. False when it cannot be
// opened or read (errno set), or is larger (EFBIG).
bool readBounded(const std::string& path, size_t limit, std::string& content);
