// Test signals made on the fly: click tracks with accented downbeats.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

namespace testaudio {

// One click: a 10 ms decaying burst, louder and with a low partial when
// accented (the lowest accent channel weighs most in the analysis).
inline void addClick(std::vector<double>& x, unsigned fs, double time, bool accented)
{
    const std::size_t start = static_cast<std::size_t>(time * fs);
    uint32_t state = 7;
    for (std::size_t i = 0; i < static_cast<std::size_t>(0.01 * fs) && start + i < x.size(); ++i) {
        state = state * 1664525u + 1013904223u;
        const double noise = (state >> 8) / 16777216.0 - 0.5;
        const double envelope = std::exp(-static_cast<double>(i) / (0.002 * fs));
        const double low = accented ? std::sin(2 * M_PI * 90.0 * i / fs) : 0.0;
        x[start + i] += (accented ? 1.0 : 0.5) * envelope * (noise + low);
    }
}

// Click times from `first` on: `period` seconds apart up to `change`, then
// `laterPeriod` apart; every `beatsPerBar`-th click is accented.
struct ClickTrack
{
    std::vector<double> samples;
    std::vector<double> clicks;
    std::vector<double> downbeats;
};

inline ClickTrack clickTrack(unsigned fs, double seconds, double period, unsigned beatsPerBar,
                             double change = 1e9, double laterPeriod = 0.0, double first = 0.25)
{
    ClickTrack track;
    track.samples.assign(static_cast<std::size_t>(seconds * fs), 0.0);
    unsigned beat = 0;
    for (double t = first; t < seconds - 0.02; t += (t < change ? period : laterPeriod), ++beat) {
        const bool accented = beat % beatsPerBar == 0;
        addClick(track.samples, fs, t, accented);
        track.clicks.push_back(t);
        if (accented)
            track.downbeats.push_back(t);
    }
    return track;
}

// Distance from t to the nearest of times.
inline double distanceToNearest(double t, const std::vector<double>& times)
{
    double best = 1e9;
    for (double s : times)
        best = std::min(best, std::fabs(t - s));
    return best;
}

} // namespace testaudio
