#include "playback/YinPitch.h"
#include "playback/tests/StretchSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace stretchtest;

namespace {

// The estimator as the audio callback runs it on one 4096-frame block.
YinResult blockPitch(const std::vector<float>& x)
{
    return yinPitch(x.data(), 1023, 220, 2200, 0.5f, sampleRate);
}

TEST(YinPitch, ReadsWindowPlusMaximumLag)
{
    EXPECT_EQ(yinInputLength(1023, 220, sampleRate), 1422);
}

// Silence is equal to itself at lag 1: the estimator gives up at once with
// the lowest frequency it searches and no periodicity at all.
TEST(YinPitch, SilenceGivesTheLowestFrequencyAndAperiodicityOne)
{
    const YinResult r = blockPitch(std::vector<float>(4096, 0.0f));
    EXPECT_FLOAT_EQ(r.pitch, 110.25f);
    EXPECT_FLOAT_EQ(r.aperiodicity, 1.0f);
}

TEST(YinPitch, TonesGiveTheirFundamental)
{
    std::vector<float> saw(4096);
    for (int i = 0; i < 4096; ++i) {
        const double cycles = 330.0 * i / sampleRate;
        saw[i] = static_cast<float>(0.8 * (cycles - std::floor(cycles)) - 0.4);
    }
    const struct {
        const char* what;
        std::vector<float> x;
        double pitch, tolerance;
    } cases[] = {
        // The parabola through three lags places the dip within a fraction of a hertz.
        {"441 Hz sine", sine(441.0, 0, 4096), 441.0, 0.5},
        // Rich in harmonics, but the first dip under the threshold is the period, not half of it.
        {"330 Hz sawtooth", saw, 330.0, 1.0},
    };
    for (const auto& c : cases) {
        const YinResult r = blockPitch(c.x);
        EXPECT_NEAR(r.pitch, c.pitch, c.tolerance) << c.what;
        EXPECT_LT(r.aperiodicity, 0.1f) << c.what;
    }
}

// White noise has no dip under the threshold: no pitch.
TEST(YinPitch, NoiseIsUnvoiced)
{
    std::vector<float> noise(4096);
    unsigned state = 12345;
    for (float& v : noise) {
        state = state * 1103515245u + 12345u;
        v = static_cast<float>((state >> 8) & 0xffff) / 65536.0f - 0.5f;
    }
    const YinResult r = blockPitch(noise);
    EXPECT_GE(r.aperiodicity, 0.5f);
    EXPECT_EQ(r.pitch, 0.0f);
}

} // namespace
