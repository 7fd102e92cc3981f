#pragma once

#include <exception>

// The one log of a received message that could not be decoded, or whose
// operation failed, shared by the two receivers.
namespace ReceivedMessageFailure {

void log(const std::exception& e);

} // namespace ReceivedMessageFailure
