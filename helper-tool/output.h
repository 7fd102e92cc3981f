#pragma once

#include <string>

// Unbuffered writes to the standard streams: everything the tool reports is
// on its stream before the tool exits or replaces itself.
namespace Output {
void toStdout(const std::string& text);
void toStderr(const std::string& text);
} // namespace Output
