#pragma once

#include <string>

// The system programs the tool runs. Their paths come from this one table
// under the root prefix fixed at build time, never from the environment, the
// arguments or a file the caller can write.
namespace SystemPrograms {

enum class Program { NetworkSetup, Route, Ifconfig, Pfctl, Rm };

std::string path(Program program);

} // namespace SystemPrograms
