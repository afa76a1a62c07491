// Thrown inside a meter analysis when its cancel flag is raised; the
// tracker catches it and reports that nothing was analysed.
#pragma once

#include <stdexcept>

namespace meterTracker {

class AnalysisCancelled : public std::runtime_error
{
public:
    AnalysisCancelled() : std::runtime_error("meter analysis cancelled") {}
};

} // namespace meterTracker
