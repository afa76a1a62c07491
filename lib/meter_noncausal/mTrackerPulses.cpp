// Meter tracker: pulse trains from the per-block periods and phases, and
// the results handed to the caller.
#include <cmath>

#include "lib/meter_noncausal/mTracker.h"

namespace meterTracker {

void mTracker::makePulseTrains()
{
    const unsigned rows = pulseParams.nRows();
    std::vector<double> periods(rows), times(rows);
    std::vector<double>* trains[3] = {&beats, &bars, &tatums};
    for (unsigned l = 0; l < 3; ++l) {
        for (unsigned b = 0; b < rows; ++b) {
            periods[b] = pulseParams[b][l].real();
            times[b] = pulseParams[b][l].imag();
        }
        regularisePulses(periods, times, *trains[l]);
    }
}

void mTracker::regularisePulses(const std::vector<double>& periods,
                                const std::vector<double>& times, std::vector<double>& pulses)
{
    pulses.assign(1, 0.0);
    const std::size_t n = times.size();
    bool first = true;
    std::size_t i = 0;
    while (i < n) {
        if (first)
            pulses[0] = times[i];
        else
            pulses.push_back(times[i]);
        first = false;

        // Fill the gap to the next anchor with this anchor's period; a filled
        // pulse lies more than half a period before the next anchor. A period
        // that is not positive and finite fills nothing (it would never end).
        const double p = periods.at(i);
        if (i + 1 < n && p > 0 && std::isfinite(p)) {
            for (double k = 1;; k += 1) {
                const double t = times[i] + k * p;
                if (!(times[i + 1] - 0.5 * p > t))
                    break;
                pulses.push_back(t);
            }
        }

        // Skip anchors closer than half a period to the anchor before them.
        std::size_t j = i + 1;
        while (j < n && times[j] < times[j - 1] + 0.5 * periods.at(j - 1))
            ++j;
        i = j;
    }
}

void mTracker::getMeter(std::vector<double>& tatums_, std::vector<double>& beats_,
                        std::vector<double>& bars_) const
{
    tatums_ = tatums;
    beats_ = beats;
    bars_ = bars;
}

void mTracker::getOnsets(std::vector<std::vector<double>>& signals) const
{
    signals = bandAccentSignals;
}

} // namespace meterTracker
