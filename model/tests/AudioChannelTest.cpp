/*
 * Tests the sample store and the segment view over it, mostly as tables of cases. Each store case
 * builds a fresh store with allocate and append, runs the operation under test and reads the whole
 * store back through getSamples. The segment cases share one store and build a new segment per
 * case, so every move starts from the same range.
 */
#include "model/AudioLibObject.h"
#include "model/AudioSegment.h"

#include "testsupport/CapturingLog.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Allocates exactly as many slots as there are samples, because append refuses once the allocated
// length is reached. ASSERT_TRUE in a void helper returns only from the helper, not from the test.
void fillStore(AudioLibObject& store, const std::vector<std::int16_t>& samples)
{
    store.allocate(static_cast<std::uint32_t>(samples.size()));
    for (std::int16_t sample : samples)
        ASSERT_TRUE(store.append(sample));
}

std::vector<std::int16_t> contents(const AudioLibObject& store)
{
    // getSamples takes the count by reference and may lower it, so the vector is sized from the
    // count as it comes back.
    std::uint32_t count = store.getLength();
    const std::int16_t* samples = store.getSamples(0, count);
    return std::vector<std::int16_t>(samples, samples + count);
}

} // namespace

TEST(AudioLibObject, NormalizeTable)
{
    struct Case {
        std::vector<std::int16_t> before, after;
    };
    // factor = 32767 / peak - 0.001, products truncated toward zero.
    const Case cases[] = {
        {{16384, -8192}, {32750, -16375}},
        {{-32768}, {-32734}},
        {{0, 0, 0}, {0, 0, 0}},
        {{}, {}},
        {{32767, 1, -1}, {32734, 0, 0}},
    };
    CapturingLog log;
    // A worked case: the peak of 16384 gives a factor of about 1.99894, so 16384 becomes 32750 and
    // -8192 becomes -16375. The zero and empty rows expect the store to stay unchanged.
    for (const Case& c : cases) {
        AudioLibObject store(true);
        fillStore(store, c.before);
        store.normalize();
        EXPECT_EQ(contents(store), c.after);
    }
    EXPECT_TRUE(log.contains("Normalizing audio", wxLOG_Message));
}

TEST(AudioLibObject, AllocateZeroFillsAndAppendStopsWhenFull)
{
    AudioLibObject store(true);
    store.allocate(3);
    EXPECT_EQ(contents(store), (std::vector<std::int16_t>{0, 0, 0}));
    EXPECT_TRUE(store.append(5));
    const std::int16_t block[] = {6, 7, 8};
    // Only two slots remain after the single append, so the block append reports 2 of its 3
    // samples taken.
    EXPECT_EQ(store.append(block, 3), 2u);
    EXPECT_FALSE(store.append(9));
    EXPECT_EQ(contents(store), (std::vector<std::int16_t>{5, 6, 7}));

    // The count of 10 from index 1 is cut to the two slots the store still has.
    store.fill(1, -1, 10);
    EXPECT_EQ(contents(store), (std::vector<std::int16_t>{5, -1, -1}));
}

TEST(AudioLibObject, GetSamplesLowersTheCount)
{
    AudioLibObject store(true);
    store.allocate(50);
    std::uint32_t count = 100;
    // From index 10 in 50 samples, 40 remain. A start past the end leaves 0, and a count already
    // in range is kept.
    store.getSamples(10, count);
    EXPECT_EQ(count, 40u);
    count = 100;
    store.getSamples(60, count);
    EXPECT_EQ(count, 0u);
    count = 5;
    store.getSamples(10, count);
    EXPECT_EQ(count, 5u);
}

TEST(AudioLibObject, SideFileNameIsTheLastComponent)
{
    AudioLibObject store(true);
    // sideFileName keeps only what follows the last slash or backslash.
    store.setName("take_L");
    EXPECT_EQ(store.sideFileName(), "take_L");
    store.setName("d/x_L");
    EXPECT_EQ(store.sideFileName(), "x_L");
    store.setName("..\\..\\x");
    EXPECT_EQ(store.sideFileName(), "x");
}

TEST(AudioSegment, LengthIsCountedAt44100WhateverTheRate)
{
    AudioLibObject store(true);
    store.setSampleRate(22050);
    store.allocate(44100);
    // The length in seconds divides by 44100, not by the store's 22050, while getAllSamples
    // reports the store's own rate and its first sample.
    AudioSegment segment(&store, 0, 44100);
    EXPECT_DOUBLE_EQ(segment.getLengthSeconds(), 1.0);
    EXPECT_EQ(segment.getLength(), 44100u);
    EXPECT_EQ(segment.getName(), "Audio");
    std::uint32_t rate = 0;
    std::uint32_t count = 1;
    EXPECT_EQ(segment.getAllSamples(rate), store.getSamples(0, count));
    EXPECT_EQ(rate, 22050u);
}

TEST(AudioSegment, MovesKeepTheRangeInsideTheStore)
{
    AudioLibObject store(true);
    store.setSampleRate(100);
    store.allocate(1000);
    struct Case {
        const char* what;
        bool start;
        double dt;
        std::uint32_t begin, end;
    };
    // Segment 200..800 of a 1000-sample store at 100 Hz.
    const Case cases[] = {
        {"trim the front", true, 1.5, 350, 800},
        {"extend the front", true, -1.0, 100, 800},
        {"front before 0 is refused", true, -3.0, 200, 800},
        {"front past the end is refused", true, 7.0, 200, 800},
        {"move the end", false, -2.0, 200, 600},
        {"the end stops at the store's end", false, 3.0, 200, 1000},
        {"end before the front is refused", false, -7.0, 200, 800},
        {"a fraction of a sample moves nothing", true, 0.009, 200, 800},
    };
    // At 100 Hz, dt 1.5 is 150 samples, so 200 becomes 350. A start at -100 or 900 is refused, an
    // end of 1100 is cut to 1000, and 0.009 s is 0.9 of a sample, which moves nothing.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AudioSegment segment(&store, 200, 800);
        if (c.start)
            segment.moveStart(c.dt);
        else
            segment.moveEnd(c.dt);
        EXPECT_EQ(segment.getBegin(), c.begin);
        EXPECT_EQ(segment.getEnd(), c.end);
    }
}

TEST(AudioSegment, ReadsStopAtTheStoresEnd)
{
    // A store shorter than the recorded range (its side file was short).
    AudioLibObject store(true);
    store.allocate(100);
    AudioSegment segment(&store, 50, 300);
    EXPECT_EQ(segment.getLength(), 250u);
    EXPECT_EQ(segment.getReadableLength(), 50u);
    std::uint32_t count = 1000;
    // Offset 40 of the segment is store index 90, so only 10 of the 100 stored samples are left to
    // read.
    segment.getSamples(40, count);
    EXPECT_EQ(count, 10u);
}
