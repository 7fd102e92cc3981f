#pragma once

#include <string>

// openvpn runs as root and reads its configuration and key files itself.
// Before it starts, the configuration is read with the caller's identity and
// refused when it holds a directive that would let it run code or write files
// as root, or names a file the caller could not read itself.
namespace OpenVpnConfigCheck {

constexpr size_t MaxConfigSize = 1024 * 1024;

// The configuration text alone: true when no directive is refused. Files it
// names are resolved against `directory` and must be readable by the caller.
// `reason` tells which line was refused.
bool textAcceptable(const std::string& text, const std::string& directory, std::string& reason);

// `file` relative to `directory` unless absolute.
std::string resolve(const std::string& directory, const std::string& file);

} // namespace OpenVpnConfigCheck
