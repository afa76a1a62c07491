// Contract checks of the meter library.
//
// The checks stay on in every build type. A failed check throws
// std::logic_error whose text names the condition, the source and the line,
// e.g. "( m * n ) != 0 ../lib/meter_noncausal/Matrix:95", so that the thread
// that runs an analysis can catch it instead of the whole program stopping.
#pragma once

#include <stdexcept>
#include <string>

namespace meterCheck {

[[noreturn]] inline void fail(const char* condition, const char* source, int line)
{
    throw std::logic_error(std::string(condition) + " " + source + ":" + std::to_string(line));
}

} // namespace meterCheck

// METER_CHECK(source, condition): the condition may contain commas.
#define METER_CHECK(source, ...)                                        \
    do {                                                                \
        if (!(__VA_ARGS__))                                             \
            ::meterCheck::fail(#__VA_ARGS__, source, __LINE__);         \
    } while (0)
