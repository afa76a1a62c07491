#pragma once
// Test signals and measurements for the time stretcher and the pitch estimator.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace stretchtest {

constexpr double sampleRate = 44100.0;
constexpr double pi = 3.14159265358979323846;

// count samples of a sine of this frequency and amplitude, from sample first on.
inline std::vector<float> sine(double frequency, long first, int count, double amplitude = 0.5)
{
    std::vector<float> x(count);
    for (int i = 0; i < count; ++i)
        x[i] = static_cast<float>(amplitude * std::sin(2.0 * pi * frequency * (first + i) / sampleRate));
    return x;
}

// Frequency of the strongest component between low and high (Hz), scanned in
// steps of 0.05 Hz with a Hann-windowed DFT.
inline double peakFrequency(const std::vector<float>& x, double low, double high)
{
    const std::size_t n = x.size();
    double best = 0.0, bestPower = -1.0;
    for (double f = low; f <= high; f += 0.05) {
        double re = 0.0, im = 0.0;
        for (std::size_t i = 0; i < n; ++i) {
            const double w = 0.5 - 0.5 * std::cos(2.0 * pi * i / n);
            const double phase = 2.0 * pi * f * i / sampleRate;
            re += w * x[i] * std::cos(phase);
            im -= w * x[i] * std::sin(phase);
        }
        const double power = re * re + im * im;
        if (power > bestPower) {
            bestPower = power;
            best = f;
        }
    }
    return best;
}

inline double rms(const float* x, int count)
{
    double sum = 0.0;
    for (int i = 0; i < count; ++i)
        sum += static_cast<double>(x[i]) * x[i];
    return std::sqrt(sum / count);
}

// The largest step from one sample to the next over samples from to to - 1
// of x, whose samples lie stride apart (2 for a channel of interleaved
// stereo).
inline double largestStep(const float* x, std::size_t from, std::size_t to, std::size_t stride = 1)
{
    double largest = 0.0;
    for (std::size_t k = from + 1; k < to; ++k)
        largest = std::max(largest, static_cast<double>(std::fabs(x[k * stride] - x[(k - 1) * stride])));
    return largest;
}

inline double decibels(double ratio)
{
    return 20.0 * std::log10(ratio);
}

} // namespace stretchtest
