/*
 * Tests the track that places segments on a timeline and mixes them into stereo float buffers.
 * Each test builds Channel helpers, which pair a filled store with a segment over all of it. It
 * then adds placements with addSegment (segment, start seconds, start sample) and checks mix,
 * getSamples, span lookup, moves, normalize and the salience store the installed factory builds.
 * mix scales samples by 1/32767, pan and volume and adds them into the buffers, while getSamples
 * returns samples scaled by 1/32767 only.
 */
#include "model/AudioDataTrack.h"
#include "model/AudioLibObject.h"
#include "model/AudioSegment.h"
#include "model/tests/FakeSalienceStore.h"

#include "testsupport/CapturingLog.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// One channel of n samples, sample i = value(i), and a segment over all of it.
struct Channel {
    AudioLibObject store{true};
    std::unique_ptr<AudioSegment> segment;

    // Allocating n and then appending n leaves the store exactly full, so its length equals the
    // segment's length.
    Channel(std::uint32_t n, std::int16_t (*value)(std::uint32_t))
    {
        store.setSampleRate(44100);
        store.allocate(n);
        for (std::uint32_t i = 0; i < n; ++i)
            store.append(value(i));
        segment = std::make_unique<AudioSegment>(&store, 0, n);
    }
};

std::int16_t fullScale(std::uint32_t) { return 32767; }
// Sample i holds i + 1, so a 0 in a buffer means no sample landed there.
std::int16_t ramp(std::uint32_t i) { return static_cast<std::int16_t>(i + 1); }

} // namespace

TEST(AudioDataTrack, MixGainTable)
{
    struct Case {
        const char* what;
        float pan, volume;
        bool muted;
        float left, right;
    };
    // A full-scale sample adds (1 - pan) x volume to the left, pan x volume to
    // the right; buffers start at 0.25 to show that mix adds.
    const Case cases[] = {
        {"centre", 0.5f, 0.8f, false, 0.25f + 0.4f, 0.25f + 0.4f},
        {"left only", 0.0f, 0.8f, false, 0.25f + 0.8f, 0.25f},
        {"right only", 1.0f, 1.0f, false, 0.25f, 0.25f + 1.0f},
        {"silent volume", 0.3f, 0.0f, false, 0.25f, 0.25f},
        {"muted", 0.5f, 0.8f, true, 0.25f, 0.25f},
    };
    Channel channel(64, fullScale);
    // Each case uses a new track over the same channel, so mute and gain never carry over. Centre
    // at volume 0.8 adds 0.5 × 0.8 = 0.4 to each side.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AudioDataTrack track(c.pan, c.volume);
        track.addSegment(channel.segment.get(), 0.0, 0);
        if (c.muted)
            track.toggleMute();
        std::vector<float> left(16, 0.25f), right(16, 0.25f);
        track.mix(0, 16, left.data(), right.data());
        for (int i = 0; i < 16; ++i) {
            EXPECT_FLOAT_EQ(left[i], c.left);
            EXPECT_FLOAT_EQ(right[i], c.right);
        }
    }
}

TEST(AudioDataTrack, MixPlacesTheSamplesOfTheWindow)
{
    // A placement at sample 1000 of 500 samples 1, 2, 3, ... mixed left only at
    // volume 32767 / 32767 = 1, so the left buffer shows the sample values.
    Channel channel(500, ramp);
    AudioDataTrack track(0.0f, 1.0f);
    // The start of 1000 / 44100 s, converted at 44100 samples per second, lands on sample 1000.
    track.addSegment(channel.segment.get(), 1000.0 / 44100.0, 44100);
    ASSERT_EQ(track.getPlacements()[0].startSample, 1000u);

    struct Case {
        const char* what;
        std::uint32_t start;
        std::vector<std::pair<int, int>> expected;   // (buffer index, sample value); others 0
    };
    // Buffer index 100 of the block at 900 is frame 1000, the first sample, value 1, and index 255
    // is frame 1155, value 156. From 1400, index 99 is frame 1499, the 500th and last sample. 1656
    // is 1400 + 256, the following block, which lies wholly past frame 1500.
    const Case cases[] = {
        {"block starts 100 frames before the placement", 900, {{99, 0}, {100, 1}, {255, 156}}},
        {"block inside", 1100, {{0, 101}, {255, 356}}},
        {"block runs past the end", 1400, {{0, 401}, {99, 500}, {100, 0}, {255, 0}}},
        {"the next block adds nothing", 1656, {{0, 0}, {255, 0}}},
        {"a block before the placement adds nothing", 0, {{0, 0}, {255, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<float> left(256, 0.0f), right(256, 0.0f);
        track.mix(c.start, 256, left.data(), right.data());
        for (const auto& [index, value] : c.expected)
            EXPECT_NEAR(left[index] * 32767.0, value, 1e-3) << "at " << index;
        for (float r : right)
            EXPECT_EQ(r, 0.0f);
    }
}

TEST(AudioDataTrack, GetSamplesReportsWhatWasRead)
{
    Channel channel(1000, ramp);
    AudioDataTrack track(0.5f, 0.8f);
    track.addSegment(channel.segment.get(), 0.0, 0);
    std::vector<double> out(5000);

    std::uint32_t start = 0, count = 5000;
    int rate = 44100;
    // A request for 5000 samples is cut to the 1000 that the placement holds. out[0] equals
    // 1/32767, which shows that pan 0.5 and volume 0.8 are not applied here.
    track.getSamples(start, count, out.data(), rate);
    EXPECT_EQ(start, 0u);
    EXPECT_EQ(count, 1000u);
    EXPECT_EQ(rate, 44100);
    EXPECT_DOUBLE_EQ(out[0], 1 / 32767.0);
    EXPECT_DOUBLE_EQ(out[999], 1000 / 32767.0);

    start = 990;
    count = 100;
    // 990 + 100 passes the 1000th sample, so the count drops to 10.
    track.getSamples(start, count, out.data());
    EXPECT_EQ(start, 990u);
    EXPECT_EQ(count, 10u);
    EXPECT_DOUBLE_EQ(out[0], 991 / 32767.0);

    start = 2000;
    count = 100;
    track.getSamples(start, count, out.data());
    EXPECT_EQ(count, 0u);

    // A window that begins before a later placement starts at its first sample.
    AudioDataTrack late(0.5f, 0.8f);
    late.addSegment(channel.segment.get(), 1.0, 44100);
    start = 44000;
    count = 200;
    // The window 44000..44200 starts before the placement at 44100, so start moves up to 44100 and
    // only 100 samples remain.
    late.getSamples(start, count, out.data());
    EXPECT_EQ(start, 44100u);
    EXPECT_EQ(count, 100u);
    EXPECT_DOUBLE_EQ(out[0], 1 / 32767.0);
}

TEST(AudioDataTrack, ReadersClampToAShortStore)
{
    // The store holds 100 samples, the segment records 1000 (a short side file).
    AudioLibObject store(true);
    store.allocate(100);
    store.fill(0, 32767, 100);
    AudioSegment segment(&store, 0, 1000);
    AudioDataTrack track(0.0f, 1.0f);
    track.addSegment(&segment, 0.0, 0);

    std::vector<float> left(512, 0.0f), right(512, 0.0f);
    // The store holds 100 full-scale samples, so left[99] is 1 at pan 0 and volume 1, and the mix
    // stops at index 100 even though the segment records 1000.
    track.mix(0, 512, left.data(), right.data());
    EXPECT_FLOAT_EQ(left[99], 1.0f);
    EXPECT_FLOAT_EQ(left[100], 0.0f);

    std::vector<double> out(1000);
    std::uint32_t start = 0, count = 1000;
    track.getSamples(start, count, out.data());
    EXPECT_EQ(count, 100u);
    EXPECT_DOUBLE_EQ(track.getLength(), 1000 / 44100.0f) << "the recorded length stays";
}

TEST(AudioDataTrack, PlacementLookupAndMoves)
{
    CapturingLog log;
    Channel channel(44100, ramp);
    AudioDataTrack track(0.5f, 0.8f);
    EXPECT_DOUBLE_EQ(track.getLength(), 0.0);
    // A 44100-sample placement at 2.0 s ends at 3.0 s, and getSegmentAt counts both ends as
    // inside.
    track.addSegment(channel.segment.get(), 2.0, 44100);
    EXPECT_DOUBLE_EQ(track.getLength(), 3.0);
    EXPECT_EQ(track.getSegmentAt(2.0), 0);
    EXPECT_EQ(track.getSegmentAt(3.0), 0);
    EXPECT_EQ(track.getSegmentAt(3.01), -1);
    EXPECT_EQ(track.getSegmentAt(1.99), -1);
    EXPECT_DOUBLE_EQ(track.getSegmentBegin(0), 2.0);
    EXPECT_DOUBLE_EQ(track.getSegmentEnd(0), 3.0);

    const unsigned changes = track.getChangeCount();
    // 2.5 s at 44100 Hz is sample 110250. The move of -5.0 would give -2.5 s, so the test expects
    // it to stop at 0.
    track.moveSegment(0, 0.5);
    EXPECT_DOUBLE_EQ(track.getSegmentBegin(0), 2.5);
    EXPECT_EQ(track.getPlacements()[0].startSample, 110250u);
    EXPECT_GT(track.getChangeCount(), changes);
    track.moveSegment(0, -5.0);
    EXPECT_DOUBLE_EQ(track.getSegmentBegin(0), 0.0);
    EXPECT_EQ(track.getPlacements()[0].startSample, 0u);
    EXPECT_FALSE(log.hasErrors());

    // Invalid ids return 0.0 and log an error instead of throwing.
    EXPECT_DOUBLE_EQ(track.getSegmentBegin(5), 0.0);
    EXPECT_TRUE(log.contains("AudioDataTrack::getSegmentBegin invalid segment id 5 requested", wxLOG_Error));
    EXPECT_DOUBLE_EQ(track.getSegmentEnd(-1), 0.0);
    EXPECT_TRUE(log.contains("AudioDataTrack::getSegmentEnd invalid segment id requested", wxLOG_Error));
    track.moveSegment(1, 1.0);
    EXPECT_TRUE(log.contains("AudioDataTrack::moveSegment got invalid segment id", wxLOG_Error));
}

TEST(AudioDataTrack, SampleSpansOfAWindow)
{
    Channel channel(44100, ramp);
    AudioDataTrack track(0.5f, 0.8f);
    // The placement covers 1.0..2.0 s. The window from 1.5 s gets the placement's sample bounds
    // 44100 and 88200 in the returned vector, plus one pointer at store offset 22050 (value 22051)
    // with 22050 samples up to the placement's end.
    track.addSegment(channel.segment.get(), 1.0, 44100);
    std::vector<const std::int16_t*> pointers;
    std::vector<std::uint32_t> counts;

    EXPECT_TRUE(track.getSampleSpans(0.0, 1.0, pointers, counts, 44100).empty()) << "ends at the placement";
    const auto spans = track.getSampleSpans(1.5, 1.0, pointers, counts, 44100);
    ASSERT_EQ(spans.size(), 2u);
    EXPECT_EQ(spans[0], 44100u);
    EXPECT_EQ(spans[1], 88200u);
    ASSERT_EQ(pointers.size(), 1u);
    EXPECT_EQ(*pointers[0], 22051);
    EXPECT_EQ(counts[0], 22050u);
}

TEST(AudioDataTrack, NormalizeScalesTheStoreAndCountsAChange)
{
    // The peak of 16384 gives 32750, as in the store's normalize table.
    Channel channel(4, [](std::uint32_t i) { return static_cast<std::int16_t>(i == 0 ? 16384 : -8192); });
    AudioDataTrack track(0.5f, 0.8f);
    track.addSegment(channel.segment.get(), 0.0, 0);
    const unsigned changes = track.getChangeCount();
    track.normalize();
    std::uint32_t count = 1;
    EXPECT_EQ(*channel.store.getSamples(0, count), 32750);
    EXPECT_GT(track.getChangeCount(), changes);
}

// The track built before any factory exists keeps a null store. Each addSegment replaces the store
// with one built after the placement is added, so the recorded lengths are 4410/44100 = 0.1 s and
// then 1.0 + 0.1 = 1.1 s. The alive counter shows that the replaced store and, at scope end, the
// last store are freed.
TEST(AudioDataTrack, EveryPlacementMakesANewSalienceStoreFreedWithTheTrack)
{
    Channel channel(4410, ramp);
    {
        AudioDataTrack bare(0.5f, 0.8f);
        bare.addSegment(channel.segment.get(), 0.0, 0);
        EXPECT_EQ(bare.getStorage(), nullptr) << "no factory installed";
    }
    FakeSalienceFactory factory;
    const int before = FakeSalienceStore::alive;
    {
        AudioDataTrack track(0.5f, 0.8f);
        EXPECT_EQ(track.getStorage(), nullptr) << "no placement yet";
        track.rebuildStorage();
        EXPECT_EQ(track.getStorage(), nullptr) << "nothing to analyse";

        track.addSegment(channel.segment.get(), 0.0, 0);
        auto* first = dynamic_cast<FakeSalienceStore*>(track.getStorage());
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->track, &track);
        EXPECT_NEAR(first->lengthAtBirth, 0.1, 1e-6) << "the placement comes first";

        track.addSegment(channel.segment.get(), 1.0, 44100);
        auto* second = dynamic_cast<FakeSalienceStore*>(track.getStorage());
        ASSERT_NE(second, nullptr);
        EXPECT_NEAR(second->lengthAtBirth, 1.1, 1e-6);
        EXPECT_EQ(FakeSalienceStore::alive, before + 1) << "the replaced store is freed";
    }
    EXPECT_EQ(FakeSalienceStore::alive, before);
}
