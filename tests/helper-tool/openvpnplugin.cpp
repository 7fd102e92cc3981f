// Loaded by openvpn as a plugin, it only shows that it was loaded: it makes
// the file "plugin-loaded" beside itself. It has no entry points, so openvpn
// refuses it right after loading it.

#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

__attribute__((constructor)) void loaded()
{
    Dl_info info = {};
    if (::dladdr(reinterpret_cast<void*>(&loaded), &info) == 0 || info.dli_fname == nullptr)
        return;
    const std::string self = info.dli_fname;
    const std::string marker = self.substr(0, self.rfind('/') + 1) + "plugin-loaded";
    const int fd = ::open(marker.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd >= 0)
        ::close(fd);
}

} // namespace
