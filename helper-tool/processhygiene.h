#pragma once

// The tool starts with whatever its caller left it: environment, working
// directory, file mode mask, open descriptors, signal dispositions. These
// functions put a known state in place.
namespace ProcessHygiene {

// First thing of every run: empty environment with a fixed system PATH,
// umask 022, working directory "/", only descriptors 0 to 2 open, every
// signal at its default and none blocked.
void sanitize();

// Before a program replaces the tool: the caller stays its real user and
// group, so the caller can signal and stop the program it started; root is
// the effective and saved user and group; no supplementary groups. Returns 0
// or the errno of the failed step. Does nothing when the tool does not run
// with root rights.
int keepCallerAsRealIdentity();

} // namespace ProcessHygiene
