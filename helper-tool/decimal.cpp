/*
 * Reads a decimal integer from the front of a text and accepts it only within the caller's bounds,
 * leaving `value` untouched on failure.
 */
#include "helper-tool/decimal.h"

namespace Decimal {

Result parseLeading(const std::string& text, int64_t lowest, int64_t highest, int64_t& value)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    if (i >= text.size() || text[i] < '0' || text[i] > '9')
        return Result::NoDigits;
    // Accumulated as a negative number: its range is the larger one.
    int64_t accumulated = 0;
    bool overflow = false;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        const int digit = text[i] - '0';
        // Tests before multiplying, since signed overflow is undefined. At -922337203685477580 a
        // further 8 gives exactly INT64_MIN, while a 9 makes the limit -922337203685477579 and is
        // refused.
        if (accumulated < (INT64_MIN + digit) / 10)
            overflow = true;
        else
            accumulated = accumulated * 10 - digit;
    }
    // INT64_MIN has no positive counterpart, so 9223372036854775808 without a minus sign must stop
    // before the negation below.
    if (overflow || (!negative && accumulated == INT64_MIN))
        return Result::OutOfRange;
    const int64_t result = negative ? accumulated : -accumulated;
    if (result < lowest || result > highest)
        return Result::OutOfRange;
    value = result;
    return Result::Ok;
}

} // namespace Decimal
