// Stand-in for PlistBuddy, as far as printing a boolean or string entry of
// the top dictionary of an XML property list goes:
//   PlistBuddy -c "Print :<key>" <file>
// It reads the file with the rights of whoever runs it and keeps no state.

#include "platform/standin/standinstate.h"

#include <cstdio>
#include <string>

namespace {

std::string trimmed(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

} // namespace

int main(int argc, char** argv)
{
    const std::string command = argc == 4 ? argv[2] : "";
    if (argc != 4 || std::string(argv[1]) != "-c" || command.rfind("Print :", 0) != 0) {
        std::fprintf(stderr, "Usage: PlistBuddy -c \"Print :<entry>\" <file.plist>\n");
        return 1;
    }
    const std::string key = command.substr(7);
    std::string text;
    if (!readBounded(argv[3], 1024 * 1024, text)) {
        std::fprintf(stderr, "Error Reading File: %s\n", argv[3]);
        return 1;
    }
    const std::string tag = "<key>" + key + "</key>";
    const size_t at = text.find(tag);
    if (key.empty() || at == std::string::npos) {
        std::printf("Print: Entry, \":%s\", Does Not Exist\n", key.c_str());
        return 1;
    }
    const size_t open = text.find('<', at + tag.size());
    const size_t close = open == std::string::npos ? open : text.find('>', open);
    if (close == std::string::npos) {
        std::fprintf(stderr, "Error Reading File: %s\n", argv[3]);
        return 1;
    }
    const std::string value = text.substr(open, close - open + 1);
    if (value == "<true/>" || value == "<false/>") {
        std::printf("%s\n", value == "<true/>" ? "true" : "false");
        return 0;
    }
    if (value == "<string>") {
        const size_t end = text.find("</string>", close);
        if (end != std::string::npos) {
            std::printf("%s\n", trimmed(text.substr(close + 1, end - close - 1)).c_str());
            return 0;
        }
    }
    std::fprintf(stderr, "Error Reading File: %s\n", argv[3]);
    return 1;
}
