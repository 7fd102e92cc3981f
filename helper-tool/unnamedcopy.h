#pragma once

#include <string>

// Bytes the tool has checked, in a file without a name. The program that
// replaces the tool reads it as /dev/fd/N: the descriptor is the one thing
// left open across the exec, and nobody can reach or change the copy, so the
// program reads exactly what was checked and nothing is left behind.
class UnnamedCopy
{
public:
    UnnamedCopy() = default;
    UnnamedCopy(UnnamedCopy&& other) noexcept;
    UnnamedCopy& operator=(UnnamedCopy&& other) noexcept;
    UnnamedCopy(const UnnamedCopy&) = delete;
    UnnamedCopy& operator=(const UnnamedCopy&) = delete;
    ~UnnamedCopy();

    // False (errno set) when the copy cannot be made.
    static bool make(const std::string& bytes, UnnamedCopy& copy);

    bool isValid() const { return m_fd >= 0; }
    int descriptor() const { return m_fd; }
    // "/dev/fd/<descriptor>"
    std::string path() const;

private:
    int m_fd = -1;
};
