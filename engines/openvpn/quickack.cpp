#include "quickack.h"

#ifdef Q_OS_LINUX
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#endif

namespace QuickAck {

void acknowledgeAtOnce(qintptr descriptor)
{
#ifdef Q_OS_LINUX
    if (descriptor < 0) {
        return;
    }
    const int on = 1;
    // A failure only costs the delay it would have saved.
    ::setsockopt(static_cast<int>(descriptor), IPPROTO_TCP, TCP_QUICKACK, &on, sizeof on);
#else
    Q_UNUSED(descriptor);
#endif
}

} // namespace QuickAck
