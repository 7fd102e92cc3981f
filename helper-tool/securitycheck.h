#pragma once

#include <cstdint>
#include <string>

// The proofs that the caller is the application of the tool's own bundle,
// and the tests of the program paths that a caller names. Every failure
// throws SecurityException with its code and exit status 10.
class SecurityCheck
{
public:
    static constexpr int64_t TimeWindowMs = 30000;
    static constexpr size_t MaxLineLength = 1024;

    SecurityCheck();

    // Reads the two challenge lines from standard input and checks them
    // (codes 14, 15, 301, 302).
    void passPhraseVerified() const;
    // The running executable is <bundle>/Contents/Helpers/Kalvix (104, 401).
    void myPathVerified() const;
    // The parent is Brellwick or Farrowen of the same bundle (104, 105, 402,
    // 403).
    void parentPathVerified() const;
    // The path names exactly the command's own program (`programName` in
    // the tool's directory), and it and every directory above it belong to
    // root and are not writable by group or others: a command never runs
    // another program of the bundle as root (104, 404).
    void helperProgramVerified(const std::string& path, const std::string& programName) const;
    // The script lies in the bundle's Contents/Resources/app/bin/, owned as
    // above (104, 405).
    void resourcesAppBinPathVerified(std::string path) const;

    std::string getMyPath() const;
    std::string getMyParentPath() const;

    // The steps above on given texts, so that they can be tested without a
    // process around them. Each returns 0 when the test passes, else the code.
    int challengeResult(const std::string& line1, const std::string& line2, int64_t nowMs) const;
    int ownPathResult(const std::string& myPath) const;
    int parentPathResult(const std::string& myPath, const std::string& parentPath) const;
    int helpersPathResult(const std::string& myPath, const std::string& path) const;
    int helperProgramResult(const std::string& myPath, const std::string& path,
                            const std::string& programName) const;
    int resourcesAppBinPathResult(const std::string& myPath, const std::string& path) const;

    // Whether the file and every directory above it are owned by root and
    // writable by nobody else; a symbolic link anywhere fails.
    static bool ownedByRootThroughout(const std::string& path);
    // The caller's time in milliseconds since 1970, as the challenge uses it.
    static int64_t wallClockMs();

private:
    const std::string m_helperSuffix;
    const std::string m_helperFileName;
    const std::string m_applicationSuffix;
    const std::string m_siblingSuffix;
};
