#pragma once

#include "platform/standin/standinstate.h"

#include <cstdio>
#include <string>
#include <vector>

// The frame of every stand-in: take the state's lock, run, record the call
// with its exit status.
using StandinRun = int (*)(StandinState& state, const std::vector<std::string>& arguments);

inline int standinMain(int argc, char** argv, const char* name, StandinRun run)
{
    StandinState state;
    int status = 1;
    if (!state.lock()) {
        std::fprintf(stderr, "%s: cannot reach the state in %s\n", name, state.directory().c_str());
    } else {
        status = run(state, std::vector<std::string>(argv + 1, argv + argc));
    }
    std::fflush(stdout);
    std::fflush(stderr);
    state.recordCall(argc, argv, status);
    return status;
}
