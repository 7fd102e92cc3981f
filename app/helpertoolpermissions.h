#pragma once

#include <QString>

// The helper tool must be owned by root and carry the set-user-id bit to do
// its work. These checks run on every start, before the command line is
// read.

// True only when the file exists, is owned by user and group root and has
// the set-user-id bit.
bool file_is_suid(const QString& path);

// "/../Helpers/Kalvix" after the program's own folder.
QString helperToolPath();

// Reports, as a warning, a helper tool that is not set up. It changes
// nothing: fixing owner and mode is a step for the administrator, never
// one the application takes on its own.
void init_permissions();
