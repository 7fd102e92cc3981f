#pragma once

#include <QString>

// Names of files of the installed configuration, as the configuration
// itself gives them. They become paths handed to engines that run as root,
// so only a plain name inside the configuration directory is accepted.
class ConfigFileName
{
public:
    ConfigFileName() = delete;

    // True for a non-empty name with no "/", no "..", not "." and no
    // leading "-" (which an engine would read as an option).
    static bool isPlainFileName(const QString& name);
};
