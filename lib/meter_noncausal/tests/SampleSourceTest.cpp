/*
 * Checks that a 16-bit sample source stands exactly for its doubles. Reads at every position and
 * length must give the same bits as a run of zeros followed by value / 32767. A tracker fed the
 * source, alone or joined with plain doubles in either order, must report the same analysis, bit
 * for bit, as one fed the doubles. The helpers quantise a signal to 16 bits, rebuild its doubles
 * and gather a tracker's results into a Meter, which is compared by memcmp.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "lib/meter_noncausal/Pcm16Samples.h"
#include "lib/meter_noncausal/mTracker.h"
#include "lib/meter_noncausal/tests/SyntheticAudio.h"

using meterTracker::Pcm16Samples;

namespace {

std::vector<std::int16_t> quantise(const std::vector<double>& x)
{
    std::vector<std::int16_t> q(x.size());
    for (std::size_t i = 0; i < x.size(); ++i)
        q[i] = static_cast<std::int16_t>(std::lround(std::clamp(x[i], -1.0, 1.0) * 32767.0));
    return q;
}

// The doubles a 16-bit source stands for: zeros, then value / 32767.
std::vector<double> asDoubles(const std::vector<std::int16_t>& q, std::size_t zeros)
{
    std::vector<double> x(zeros, 0.0);
    for (std::int16_t v : q)
        x.push_back(v / 32767.0);
    return x;
}

bool sameBits(const std::vector<double>& a, const std::vector<double>& b)
{
    // Bitwise comparison is stricter than ==, so 0.0 and -0.0 count as different. The empty check
    // keeps memcmp away from the data pointer of an empty vector.
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}

struct Meter
{
    bool analysed;
    std::vector<double> tatums, beats, bars;
    std::vector<std::vector<double>> bands;
};

Meter meterOf(meterTracker::mTracker& tracker)
{
    Meter m;
    // The calls follow the tracker's order: analyse first, then the meter lists, then the band
    // signals.
    m.analysed = tracker.analyse();
    tracker.getMeter(m.tatums, m.beats, m.bars);
    tracker.takeOnsets(m.bands);
    return m;
}

bool sameMeter(const Meter& a, const Meter& b)
{
    if (a.analysed != b.analysed || !sameBits(a.tatums, b.tatums) || !sameBits(a.beats, b.beats) ||
        !sameBits(a.bars, b.bars) || a.bands.size() != b.bands.size())
        return false;
    for (std::size_t i = 0; i < a.bands.size(); ++i)
        if (!sameBits(a.bands[i], b.bands[i]))
            return false;
    return true;
}

} // namespace

TEST(SampleSource, SixteenBitSamplesReadAsTheirDoublesFromAnyPosition)
{
    // Holds -32768, which reads as slightly below -1.0 and which quantise never produces. The 3 in
    // the source's constructor is the number of leading zeros, so whole has 10 values.
    const std::vector<std::int16_t> q = {-32768, -32767, -1, 0, 1, 12345, 32767};
    const Pcm16Samples source(q, 3);
    const std::vector<double> whole = asDoubles(q, 3);
    ASSERT_EQ(source.size(), whole.size());
    // Every (first, count) pair is tried, including empty reads and reads that end exactly at
    // size(). With 10 values that is 66 reads.
    for (std::size_t first = 0; first <= whole.size(); ++first)
        for (std::size_t count = 0; first + count <= whole.size(); ++count) {
            std::vector<double> part(count);
            source.read(first, count, part.data());
            EXPECT_TRUE(sameBits(part, std::vector<double>(whole.begin() + first, whole.begin() + first + count)))
                << first << " " << count;
        }
    std::vector<double> out(2);
    // A read of 2 values from position 9 runs past the 10 values and must throw rather than read
    // beyond them.
    EXPECT_THROW(source.read(9, 2, out.data()), std::logic_error);
}

TEST(SampleSource, TheTrackerGivesTheResultsOfTheSamplesAsDoubles)
{
    // A source read in place, after a run of zeros; the same source added
    // after doubles (appended as a copy); and doubles added after a source.
    const std::vector<std::int16_t> q = quantise(testaudio::bandMixture(22050, 12.0));
    // 7000 leading zeros, matching the zeros argument that the Pcm16Samples sources below are
    // given.
    const std::vector<double> x = asDoubles(q, 7000);
    const std::vector<double> head(x.begin(), x.begin() + 50000);
    const std::vector<double> tail(x.begin() + 50000, x.end());

    meterTracker::mTracker plain(22050);
    plain.addSamples(x.data(), static_cast<unsigned>(x.size()));
    const Meter expected = meterOf(plain);
    ASSERT_TRUE(expected.analysed);

    meterTracker::mTracker inPlace(22050);
    inPlace.addSamples(std::make_shared<Pcm16Samples>(q, 7000));
    EXPECT_TRUE(sameMeter(meterOf(inPlace), expected));

    // The cut at 50000 lies after the 7000 zeros: the head holds them and
    // the first 43000 samples of q.
    const std::vector<std::int16_t> qTail(q.begin() + (50000 - 7000), q.end());
    meterTracker::mTracker appended(22050);
    appended.addSamples(head.data(), static_cast<unsigned>(head.size()));
    appended.addSamples(std::make_shared<Pcm16Samples>(qTail, 0));
    EXPECT_TRUE(sameMeter(meterOf(appended), expected));

    const std::vector<std::int16_t> qHead(q.begin(), q.begin() + (50000 - 7000));
    meterTracker::mTracker sourceFirst(22050);
    sourceFirst.addSamples(std::make_shared<Pcm16Samples>(qHead, 7000));
    sourceFirst.addSamples(tail.data(), static_cast<unsigned>(tail.size()));
    EXPECT_TRUE(sameMeter(meterOf(sourceFirst), expected));
}
