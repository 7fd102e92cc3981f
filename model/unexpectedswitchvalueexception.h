#pragma once

#include <exception>

// A value or text outside a closed enumeration.
class UnexpectedSwitchValueException : public std::exception
{
};
