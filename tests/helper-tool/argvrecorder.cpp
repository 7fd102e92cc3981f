// Stands in the fake bundle for an engine: records how it was started, in
// <bundle>/records/<name>.argv and .env (entries ended by NUL) and .info
// (ids, umask, working directory, open descriptors, signal masks), and the
// content of every descriptor above 2 that it finds open, read through
// /dev/fd/N as the engine would, in <name>.fd<N>; prints one line and ends
// with status 7.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <vector>
#include <grp.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

extern char** environ;

int main(int argc, char** argv)
{
    char buffer[4096];
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length <= 0)
        return 99;
    const std::string path(buffer, static_cast<size_t>(length));
    const std::string name = path.substr(path.rfind('/') + 1);
    // <bundle>/Contents/Helpers/<name>
    std::string bundle = path.substr(0, path.rfind('/'));
    bundle = bundle.substr(0, bundle.rfind('/'));
    bundle = bundle.substr(0, bundle.rfind('/'));
    const std::string base = bundle + "/records/" + name;

    {
        std::ofstream args(base + ".argv", std::ios::binary | std::ios::trunc);
        for (int i = 0; i < argc; ++i)
            args << argv[i] << '\0';
        std::ofstream env(base + ".env", std::ios::binary | std::ios::trunc);
        for (char** entry = environ; entry && *entry; ++entry)
            env << *entry << '\0';
    }

    // Listed before the record of it is opened.
    std::string fds;
    std::vector<std::string> handed;
    if (DIR* dir = opendir("/proc/self/fd")) {
        const int own = dirfd(dir);
        while (const dirent* entry = readdir(dir)) {
            if (entry->d_name[0] == '.' || std::to_string(own) == entry->d_name)
                continue;
            fds += std::string(fds.empty() ? "" : ",") + entry->d_name;
            if (std::atoi(entry->d_name) > 2)
                handed.push_back(entry->d_name);
        }
        closedir(dir);
    }
    for (const std::string& fd : handed) {
        std::ifstream in("/dev/fd/" + fd, std::ios::binary);
        std::ostringstream content;
        content << in.rdbuf();
        std::ofstream(base + ".fd" + fd, std::ios::binary | std::ios::trunc) << content.str();
    }

    std::ofstream info(base + ".info", std::ios::trunc);
    uid_t ruid, euid, suid;
    gid_t rgid, egid, sgid;
    getresuid(&ruid, &euid, &suid);
    getresgid(&rgid, &egid, &sgid);
    info << "uid=" << ruid << "," << euid << "," << suid << "\n";
    info << "gid=" << rgid << "," << egid << "," << sgid << "\n";
    info << "groups=" << getgroups(0, nullptr) << "\n";
    const mode_t mask = umask(0);
    info << "umask=" << std::oct << mask << std::dec << "\n";
    if (getcwd(buffer, sizeof buffer))
        info << "cwd=" << buffer << "\n";
    info << "fds=" << fds << "\n";
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("SigBlk:", 0) == 0 || line.rfind("SigIgn:", 0) == 0)
            info << line << "\n";
    }
    std::printf("recorded %s\n", name.c_str());
    return 7;
}
