// The transient detector of the time stretcher: spectral flux against its
// weighted moving average.

#include "playback/TimeStretcher.h"
#include "playback/tests/StretchSignals.h"

#include <gtest/gtest.h>

#include <vector>

using namespace stretchtest;

namespace {

constexpr int hop = TimeStretcher::hop;
constexpr int W = TimeStretcher::windowSize;

// An analysis buffer long enough for frames 1..frames.
int bufferLength(int frames)
{
    return frames * hop + W;
}

// Marks set among the first count mark indices.
std::vector<int> marks(const TimeStretcher& s, int count)
{
    std::vector<int> set;
    for (int i = 0; i < count; ++i)
        if (s.isMarked(i))
            set.push_back(i);
    return set;
}

TEST(Transients, SilenceGivesNoFluxAndNoMarks)
{
    TimeStretcher s(4096);
    const std::vector<float> silence(bufferLength(10), 0.0f);
    s.detectOnsets(10, silence, silence, bufferLength(10));
    s.markTransients();
    for (int i = 0; i < TimeStretcher::fluxRingSize; ++i)
        EXPECT_EQ(s.getFlux(i), 0.0f);
    EXPECT_TRUE(marks(s, TimeStretcher::markCount).empty());
}

// Frame i starts i hops into the buffer, so a burst that begins just past the
// end of frame 4 appears first in frame 5, whose mark is index 4.
TEST(Transients, AnOnsetAfterSilenceIsMarkedAtItsFrame)
{
    TimeStretcher s(4096);
    const int frames = 8;
    std::vector<float> x(bufferLength(frames), 0.0f);
    const int start = 4 * hop + W;   // first sample outside frame 4
    for (std::size_t i = start; i < x.size(); ++i)
        x[i] = (i % 7 < 3) ? 0.8f : -0.6f;
    s.detectOnsets(frames, x, x, static_cast<int>(x.size()));
    s.markTransients();
    const std::vector<int> set = marks(s, frames);
    ASSERT_FALSE(set.empty());
    EXPECT_EQ(set.front(), 4);
    // With 30 zeros before it, the first loud frame is marked exactly because
    // its flux reaches 50.
    EXPECT_GE(s.getFlux(TimeStretcher::averageLength - 1 + 5), 50.0f);
    EXPECT_LT(s.getFlux(TimeStretcher::averageLength - 1 + 4), 50.0f);
}

// A steady tone: after its first frame the flux is near zero, and it is
// marked at most once over many calls.
TEST(Transients, SteadyToneIsMarkedAtMostOnce)
{
    TimeStretcher s(4096);
    const int frames = 20;
    long position = 0;
    int marked = 0;
    for (int call = 0; call < 6; ++call) {
        std::vector<float> x = sine(440.0, position, bufferLength(frames));
        position += frames * hop;
        s.detectOnsets(frames, x, x, static_cast<int>(x.size()));
        s.markTransients();
        // The 29 newest values stay as the history of the next call.
        EXPECT_EQ((s.getFluxWrite() - s.getFluxRead() + 120) % 120, 29) << call;
        // Without the stretcher's frame loop the mark position stays, so every
        // call writes the marks of its frames at indices 0 to frames - 1.
        marked += static_cast<int>(marks(s, frames).size());
    }
    EXPECT_LE(marked, 1);
}

// Samples past the valid length count as zeros, whatever the buffer holds there.
TEST(Transients, FramesPastTheValidLengthAreZeroPadded)
{
    const int frames = 6;
    const int valid = 3 * hop + W / 2;
    std::vector<float> garbage = sine(700.0, 0, bufferLength(frames), 0.9);
    std::vector<float> zeroed = garbage;
    std::fill(zeroed.begin() + valid, zeroed.end(), 0.0f);
    for (int i = valid; i < static_cast<int>(garbage.size()); ++i)
        garbage[i] = (i % 2) ? 1.0f : -1.0f;

    TimeStretcher a(4096), b(4096);
    a.detectOnsets(frames, garbage, garbage, valid);
    b.detectOnsets(frames, zeroed, zeroed, static_cast<int>(zeroed.size()));
    for (int i = 0; i < TimeStretcher::fluxRingSize; ++i)
        EXPECT_EQ(a.getFlux(i), b.getFlux(i)) << i;
}

} // namespace
