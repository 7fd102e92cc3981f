#pragma once

#include <string>
#include <vector>

// Runs a program of the system (iproute2's ip, nft) with the arguments, in
// the caller's network namespace and with an empty environment. Returns its
// exit status (-1 when it could not run); its standard output and error end
// up in `output`.
int runProgram(const char* program, const std::vector<std::string>& arguments, std::string& output);

inline int runIp(const std::vector<std::string>& arguments, std::string& output)
{
    return runProgram(STANDIN_IP_PROGRAM, arguments, output);
}
