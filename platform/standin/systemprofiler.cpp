// Stand-in for system_profiler: a short report of the data types asked
// for, in the layout of the real one, from what this system says of itself.
// It keeps no state.
//   system_profiler -detailLevel mini|basic|full <data type>...

#include <cstdio>
#include <cstring>
#include <string>
#include <sys/utsname.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc < 3 || std::strcmp(argv[1], "-detailLevel") != 0
        || (std::strcmp(argv[2], "mini") != 0 && std::strcmp(argv[2], "basic") != 0
            && std::strcmp(argv[2], "full") != 0)) {
        std::fprintf(stderr, "Usage: system_profiler [-detailLevel mini|basic|full] [dataType1 ...]\n");
        return 1;
    }
    utsname system = {};
    ::uname(&system);
    for (int i = 3; i < argc; ++i) {
        const std::string type = argv[i];
        if (type == "SPHardwareDataType") {
            std::printf("Hardware:\n\n    Hardware Overview:\n\n      Model Name: %s\n      Total Number of Cores: %ld\n\n",
                        system.machine, ::sysconf(_SC_NPROCESSORS_ONLN));
        } else if (type == "SPSoftwareDataType") {
            std::printf("Software:\n\n    System Software Overview:\n\n      System Version: %s %s\n"
                        "      Kernel Version: %s\n\n",
                        system.sysname, system.release, system.version);
        } else if (type == "SPNetworkDataType") {
            std::printf("Network:\n\n    (the network services are kept by the networksetup stand-in)\n\n");
        }
    }
    return 0;
}
