#pragma once

#include <string>

// Files that a caller names are opened with the caller's real user and
// group, so the tool never reads for a caller what the caller could not.
namespace CallerFiles {

// Opens the path read-only with the caller's identity. Returns the
// descriptor or -1 (errno set). With `regularOnly`, anything but a regular
// file is refused (EINVAL), so a device or pipe cannot stall the tool.
int open(const std::string& path, bool regularOnly = true);

// Whether open() succeeds; the descriptor is closed again.
bool canRead(const std::string& path, bool regularOnly = true);

// Reads a whole regular file of at most `limit` bytes with the caller's
// identity. False when it cannot be opened, is not a regular file or is
// larger.
bool read(const std::string& path, size_t limit, std::string& content);

} // namespace CallerFiles
