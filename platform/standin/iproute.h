#pragma once

#include <string>
#include <vector>

// Runs iproute2's ip with the arguments, in the caller's network namespace
// and with an empty environment. Returns its exit status (-1 when it could
// not run); its standard output and error end up in `output`.
int runIp(const std::vector<std::string>& arguments, std::string& output);
