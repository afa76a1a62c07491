// Test signals made on the fly: click tracks with accented downbeats and a
// rendered band (drums, bass and chords).
#pragma once

#include <algorithm>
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

// A band playing four-four at bpm: kick on beats 1 and 3, snare on 2 and 4,
// a closed hi-hat on every eighth, a plucked bass on each bar's root and a
// triad held for the bar, the chords going round C, A minor, F and G. Levels
// stay well inside full scale, so a 16-bit copy clips nothing.
inline std::vector<double> bandMixture(unsigned fs, double seconds, double bpm = 112.0)
{
    std::vector<double> x(static_cast<std::size_t>(seconds * fs), 0.0);
    const double beat = 60.0 / bpm;
    const double roots[4] = {65.41, 55.00, 43.65, 49.00}; // C2, A1, F1, G1
    const double thirds[4] = {4, 3, 4, 4};                 // semitones above the root
    uint32_t state = 11;
    auto noise = [&state]() {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) / 16777216.0 - 0.5;
    };
    auto add = [&](double time, double length, auto voice) {
        const std::size_t start = static_cast<std::size_t>(time * fs);
        const std::size_t n = static_cast<std::size_t>(length * fs);
        for (std::size_t i = 0; i < n && start + i < x.size(); ++i)
            x[start + i] += voice(static_cast<double>(i) / fs);
    };
    unsigned eighth = 0;
    for (double t = 0.1; t < seconds; t += beat / 2, ++eighth) {
        const unsigned inBar = eighth % 8;
        const unsigned bar = eighth / 8;
        add(t, 0.03, [&](double s) { return 0.08 * std::exp(-s / 0.01) * noise(); });
        if (inBar == 0 || inBar == 4)
            add(t, 0.25, [](double s) {
                return 0.5 * std::exp(-s / 0.06) * std::sin(2 * M_PI * (50 * s + 60 * 0.02 * (1 - std::exp(-s / 0.02))));
            });
        if (inBar == 2 || inBar == 6)
            add(t, 0.15, [&](double s) {
                return std::exp(-s / 0.04) * (0.3 * noise() + 0.15 * std::sin(2 * M_PI * 190 * s));
            });
        if (inBar == 0 || inBar == 3 || inBar == 6) {
            const double f = roots[bar % 4];
            add(t, 0.4, [f](double s) { return 0.3 * std::exp(-s / 0.15) * std::sin(2 * M_PI * f * s); });
        }
        if (inBar == 0) {
            const double f = 4 * roots[bar % 4];
            const double third = f * std::pow(2.0, thirds[bar % 4] / 12);
            const double fifth = f * std::pow(2.0, 7.0 / 12);
            add(t, 8 * beat / 2, [=](double s) {
                const double swell = std::min(1.0, s / 0.05) * std::exp(-s / 2.0);
                return 0.06 * swell *
                       (std::sin(2 * M_PI * f * s) + std::sin(2 * M_PI * third * s) + std::sin(2 * M_PI * fifth * s));
            });
        }
    }
    return x;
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
