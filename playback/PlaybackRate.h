#pragma once
// The one range of playback rates the engine accepts. The rate slider's
// -50..+50 maps onto it, the sequencer clamps every rate into it, and the
// time stretcher's buffers are sized for it: the input ring holds three
// blocks, which a rate much above 2.5 would overrun, and a rate at or below
// zero has no meaning at all.

#include <cmath>

namespace PlaybackRate {

constexpr double minimum = 0.5;
constexpr double maximum = 1.5;

// The rate slider: its value v gives the rate v / 100 + 1.
constexpr int sliderMinimum = -50;
constexpr int sliderMaximum = 50;

inline double fromSlider(int value)
{
    return value / 100.0 + 1.0;
}

// Nearest rate in the range; a rate that is not a finite number gives 1.
inline double clamp(double rate)
{
    if (!std::isfinite(rate))
        return 1.0;
    return rate < minimum ? minimum : (rate > maximum ? maximum : rate);
}

// Project samples the audio callback mixes for a buffer of frames output
// frames at this rate: (frames + 0.5) x rate, truncated.
inline int projectSamples(unsigned long frames, double rate)
{
    return static_cast<int>((static_cast<double>(frames) + 0.5) * rate);
}

} // namespace PlaybackRate
