// Stand-in for the user's log-in items, which macOS keeps for System Events.
// It takes the requests as plain arguments, never as script text:
//   loginitems add <name> <path>    appends an item, not hidden
//   loginitems delete <name>        removes the items of that name
//   loginitems list                 prints every name, joined by ", ",
//                                   as osascript prints the names
// and keeps them in the table "loginitems":
//   <name> \t <path> \t hidden:false

#include "platform/standin/standinmain.h"

#include <cstdio>

namespace {

using Table = std::vector<std::vector<std::string>>;

// A field of the table may hold no separator; a name or path that would is
// refused, as osascript refuses a script broken by it.
bool plain(const std::string& text)
{
    for (const char c : text) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            return false;
    }
    return !text.empty();
}

int run(StandinState& state, const std::vector<std::string>& args)
{
    Table items;
    if (!state.readTable("loginitems", items)) {
        std::fprintf(stderr, "loginitems: the table cannot be read\n");
        return 1;
    }
    if (args.size() == 1 && args[0] == "list") {
        std::string names;
        for (const auto& row : items)
            names += (names.empty() ? "" : ", ") + row[0];
        std::printf("%s\n", names.c_str());
        return 0;
    }
    if (args.size() == 3 && args[0] == "add" && plain(args[1]) && plain(args[2])) {
        items.push_back({args[1], args[2], "hidden:false"});
        return state.writeTable("loginitems", items) ? 0 : 1;
    }
    if (args.size() == 2 && args[0] == "delete" && plain(args[1])) {
        Table kept;
        for (const auto& row : items) {
            if (row[0] != args[1])
                kept.push_back(row);
        }
        if (kept.size() == items.size()) {
            std::fprintf(stderr, "loginitems: no log-in item named %s\n", args[1].c_str());
            return 1;
        }
        return state.writeTable("loginitems", kept) ? 0 : 1;
    }
    std::fprintf(stderr, "usage: loginitems add <name> <path> | delete <name> | list\n");
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    return standinMain(argc, argv, "loginitems", run);
}
