// Stands in the bundle where openconnect with its two command ports belongs,
// until that engine is built: it records its command line with the other
// stand-ins' calls and ends without connecting.

#include "platform/standin/standinmain.h"

#include <cstdio>

namespace {

int run(StandinState&, const std::vector<std::string>&)
{
    std::fprintf(stderr, "openconnect: this build records its command line and does not connect\n");
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    return standinMain(argc, argv, "openconnect", run);
}
