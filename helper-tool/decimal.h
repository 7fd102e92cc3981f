#pragma once

#include <cstdint>
#include <string>

// Decimal integers as strtoll reads them: leading white space, an optional
// sign, the longest run of digits; whatever follows is ignored. Both the
// caller proof and the command line are read this way.
namespace Decimal {

enum class Result { Ok, NoDigits, OutOfRange };

// `value` is set only with Ok.
Result parseLeading(const std::string& text, int64_t lowest, int64_t highest, int64_t& value);

} // namespace Decimal
