/*
 * Turns bytes, or a caller's file read through CallerFiles, into unnamed copies kept in m_copies,
 * and sets `path` only once a copy exists.
 */
#include "helper-tool/handedfiles.h"

#include "helper-tool/callerfiles.h"

bool HandedFiles::add(const std::string& bytes, std::string& path)
{
    UnnamedCopy copy;
    if (!UnnamedCopy::make(bytes, copy))
        return false;
    path = copy.path();
    m_copies.push_back(std::move(copy));
    return true;
}

bool HandedFiles::addCallerFile(const std::string& file, std::string& path)
{
    std::string bytes;
    return CallerFiles::read(file, MaxFileSize, bytes) && add(bytes, path);
}
