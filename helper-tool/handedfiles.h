#pragma once

#include "helper-tool/unnamedcopy.h"

#include <string>
#include <vector>

// The files a command hands to the program it starts, each an unnamed copy
// of bytes the tool read and checked. A file the caller names is read once,
// with the caller's rights; the program never opens the caller's path, so
// nothing swapped in behind it afterwards can reach the program.
class HandedFiles
{
public:
    // Largest file the tool hands over.
    static constexpr size_t MaxFileSize = 4 * 1024 * 1024;

    // Hands `bytes` over; `path` is what the program opens. False when no
    // copy can be made.
    bool add(const std::string& bytes, std::string& path);

    // Reads the caller's file (CallerFiles::read) and hands it over.
    bool addCallerFile(const std::string& file, std::string& path);

private:
    std::vector<UnnamedCopy> m_copies;
};
