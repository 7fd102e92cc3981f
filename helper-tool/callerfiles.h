#pragma once

#include <string>

// Files that a caller names are opened with the caller's real user and
// group, so the tool never reads for a caller what the caller could not.
namespace CallerFiles {

// Reads a whole regular file of at most `limit` bytes with the caller's
// identity, not following a symbolic link at the end of the path. False
// (errno set) when it cannot be opened, is no regular file (EINVAL) or is
// larger (EFBIG).
bool read(const std::string& path, size_t limit, std::string& content);

} // namespace CallerFiles
