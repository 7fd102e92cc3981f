#pragma once

// Installs the configuration that ships in the program's resources when
// none is installed or the installed one is older.
class LocalConfigSource
{
public:
    LocalConfigSource() = default;

    // Lets no exception of the install escape; failures are only logged.
    void execute();
};
