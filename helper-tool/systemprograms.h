#pragma once

#include <string>

// The system programs the tool runs. Their paths come from this one table
// under the root prefix fixed at build time, never from the environment, the
// arguments or a file the caller can write.
namespace SystemPrograms {

enum class Program { NetworkSetup, Route, Ifconfig, Pfctl, Rm };

std::string path(Program program);

// The build's root prefix of the system programs; empty on macOS.
std::string rootPrefix();

// Whether the tool may run the program at `path`. Under a root prefix the
// programs are ours, built into a tree like the engines, and must like them
// belong to root and be writable by nobody else all the way up. Without a
// prefix they are the system's own.
bool trusted(const std::string& path, const std::string& root = rootPrefix());

} // namespace SystemPrograms
