// Stand-in for security, as far as reading an authorization right goes:
//   security authorizationdb read <right>
// prints the right's property list. Whether a right is shared is kept in
// the table "authorizationdb" (<right> \t true|false); a right not in it
// is shared, as system.preferences is on a fresh system.

#include "platform/standin/standinmain.h"

#include <cstdio>

namespace {

int run(StandinState& state, const std::vector<std::string>& args)
{
    if (args.size() != 3 || args[0] != "authorizationdb" || args[1] != "read") {
        std::fprintf(stderr, "security: only \"authorizationdb read <right>\" is known here\n");
        return 1;
    }
    std::vector<std::vector<std::string>> rights;
    if (!state.readTable("authorizationdb", rights))
        return 1;
    std::string shared = "true";
    for (const auto& row : rights) {
        if (row.size() == 2 && row[0] == args[2] && (row[1] == "true" || row[1] == "false"))
            shared = row[1];
    }
    std::printf("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                "<plist version=\"1.0\">\n<dict>\n"
                "\t<key>class</key>\n\t<string>user</string>\n"
                "\t<key>group</key>\n\t<string>admin</string>\n"
                "\t<key>shared</key>\n\t<%s/>\n"
                "</dict>\n</plist>\n",
                shared.c_str());
    std::fprintf(stderr, "YES (0)\n");
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    return standinMain(argc, argv, "security", run);
}
