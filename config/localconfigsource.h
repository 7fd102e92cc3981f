#pragma once

// Installs the configuration that ships in the program's resources when
// none is installed or the installed one is older.
class LocalConfigSource
{
public:
    LocalConfigSource() = default;

    // Lets no exception of the install escape; failures are only logged.
    // The shipped archive is recorded as version 0, so every run installs
    // it again while no download has succeeded; only the run right after an
    // install of this very process (the back end's, after the command
    // line's), with the files and the "config" keys still exactly as that
    // install left them, skips the copy.
    void execute();
};
