#pragma once

// The back end's access to the installed service configuration.
class HalvorenConfig
{
public:
    // Whether "config/configDir" names an existing directory.
    static bool hasValidConfig();

    // Removes the installed configuration. Only the application's own
    // configuration directory is ever deleted; a recorded directory
    // elsewhere is left on disk and only forgotten.
    static void remove();
};
