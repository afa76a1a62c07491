#include "playback/YinPitch.h"

namespace {

int maximumLag(int window, int lowest, double sampleRate)
{
    const int maxLag = static_cast<int>(2.0 * sampleRate) / lowest;
    return window < maxLag ? window - 1 : maxLag;
}

} // namespace

int yinInputLength(int window, int lowest, double sampleRate)
{
    return window + maximumLag(window, lowest, sampleRate) - 1;
}

YinResult yinPitch(const float* x, int window, int lowest, int /*highest*/, float threshold, double sampleRate)
{
    YinResult result;
    const int maxLag = maximumLag(window, lowest, sampleRate);
    long double m = 1.0L;   // running minimum
    long double p = 0.0L;   // the minimum m replaced
    int L = maxLag;         // lag of the minimum
    long double S = 0.0L;   // running sum of the differences
    for (int tau = 1; tau < maxLag; ++tau) {
        // Extended precision: the difference of two nearly equal sums of
        // squares decides the dip.
        long double d = 0.0L;
        for (int j = 0; j < window; ++j) {
            const long double e = static_cast<long double>(x[j]) - x[j + tau];
            d += e * e;
        }
        if (d < 1e-20L) {
            // Silence (or a constant) repeats at lag 1: the lowest frequency
            // searched. A signal that repeats exactly at a longer lag has
            // that lag as its period; the lag of the last minimum, one
            // short of it, would put a 441 Hz tone at 445 Hz.
            result.pitch = static_cast<float>(sampleRate / (tau == 1 ? L : tau));
            return result;
        }
        S += d;
        const long double c = d * tau / S;
        if (c < m) {
            p = m;
            m = c;
            result.aperiodicity = static_cast<float>(c);
            L = tau;
            continue;
        }
        if (threshold > m) {
            // The curve turned upward after a minimum below the threshold:
            // a parabola through the last three values places the dip.
            const float delta = static_cast<float>(0.5L * (p - c) / (p - 2.0L * m + c));
            result.pitch = static_cast<float>(sampleRate / ((tau - 1) + delta));
            return result;
        }
    }
    result.pitch = 0.0f;
    return result;
}
