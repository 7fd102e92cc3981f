#pragma once

#include <QtGlobal>

// Acknowledging a local engine's lines at once. openvpn writes each
// management line with a write of its own on a socket that keeps Nagle's
// algorithm, so a line written while the previous one is unacknowledged
// waits for our delayed acknowledgement (40 ms on Linux): hold, credentials
// and the server question would each pay that.
namespace QuickAck {

// Asks the kernel to acknowledge what arrives on the TCP socket
// `descriptor` without delay. Linux leaves this mode again by itself, so it
// is asked after every read. Does nothing where the platform has no such
// switch (macOS) and for an invalid descriptor.
void acknowledgeAtOnce(qintptr descriptor);

} // namespace QuickAck
