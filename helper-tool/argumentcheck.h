#pragma once

#include <string>

// Every argument is checked by its kind before anything runs. Each check
// returns the value unchanged or throws IllegalArgumentException with the
// argument's name and the text. No text that passes begins with "-", so no
// argument can turn into an option of the program that receives it.
namespace ArgumentCheck {

bool isIPv4(const std::string& text);
bool isIPv6(const std::string& text);
bool isHostName(const std::string& text);

// ^[A-Za-z][A-Za-z0-9_.]{0,14}$
std::string interfaceName(const std::string& name, const std::string& value);
std::string interfaceNameOrEmpty(const std::string& name, const std::string& value);
// A network service as networksetup names it ("Wi-Fi", "Thunderbolt Bridge").
std::string serviceName(const std::string& name, const std::string& value);
std::string ipv4(const std::string& name, const std::string& value);
std::string ipv4OrEmpty(const std::string& name, const std::string& value);
std::string ipv6(const std::string& name, const std::string& value);
std::string ipv6OrEmpty(const std::string& name, const std::string& value);
std::string ipAddress(const std::string& name, const std::string& value);
// An address or a host name.
std::string host(const std::string& name, const std::string& value);
std::string hostOrEmpty(const std::string& name, const std::string& value);
// Cipher, digest and TLS-version names: [A-Za-z0-9_.:-]+
std::string token(const std::string& name, const std::string& value);
std::string tokenOrEmpty(const std::string& name, const std::string& value);
// Free text or a path handed on as one argument: no control characters,
// not longer than a path can be.
std::string plainText(const std::string& name, const std::string& value);
std::string anchorName(const std::string& name, const std::string& value);
// Base64 of a 32-byte key.
std::string wireGuardKey(const std::string& name, const std::string& value);
// address/prefix entries joined by ",", or the empty text.
std::string allowedIps(const std::string& name, const std::string& value);
// https://host[:port]/
std::string httpsServer(const std::string& name, const std::string& value);

int inRange(const std::string& name, int value, int lowest, int highest);

// An absolute path without control characters. The file itself is opened
// only later, with the caller's rights (CallerFiles).
std::string absolutePath(const std::string& name, const std::string& value);

} // namespace ArgumentCheck
