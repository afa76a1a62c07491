#include "analysis/MeterAnalyserThread.h"
#include "analysis/tests/WorkerFixtures.h"
#include "lib/meter_noncausal/SampleSource.h"
#include "lib/meter_noncausal/tests/Fingerprint.h"
#include "lib/meter_noncausal/tests/SyntheticAudio.h"

#include "testsupport/CapturingLog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <limits>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr double frameRate = 172.265625;   // accent frames per second at 44.1 kHz

bool contains(const std::vector<double>& list, double value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

// A worker whose analysis throws instead of running.
template <typename Exception>
class ThrowingWorker : public MeterAnalyserThread {
public:
    ThrowingWorker(wxEvtHandler* owner, const AudioDataTrack* track, Exception error)
        : MeterAnalyserThread(owner, track, 5.0, 1), error(error)
    {
    }

protected:
    void feedAndAnalyse() override { throw error; }

private:
    Exception error;
};

// Analyses the track for a project of projectLength seconds on a worker of
// its own and returns the one result it posted (null, with a test failure,
// when it did not post exactly one).
std::unique_ptr<MeterResult> analyse(const AudioDataTrack& track, double projectLength, unsigned long serial = 1)
{
    Receiver receiver;
    MeterAnalyserThread worker(&receiver, &track, projectLength, serial);
    runToEnd(worker);
    std::unique_ptr<MeterResult> result = worker.takeResult();
    EXPECT_EQ(receiver.events.size(), 1u);
    if (receiver.events.size() != 1)
        return nullptr;
    const wxThreadEvent& event = receiver.events[0];
    EXPECT_EQ(event.GetId(), wxID_ANY);
    EXPECT_EQ(static_cast<unsigned long>(event.GetExtraLong()), worker.getAnalysisNumber());
    EXPECT_EQ(event.GetPayload<MeterResult*>(), result.get());
    return result;
}

} // namespace

TEST(MeterAnalyserThread, SnapToNearestTable)
{
    struct Case {
        const char* what;
        std::vector<double> values, targets, snapped;
    };
    const Case cases[] = {
        {"nearest of each", {0.1, 0.9, 2.6}, {0.0, 1.0, 2.0, 3.0}, {0.0, 1.0, 3.0}},
        {"halfway goes to the first in list order", {0.5, 1.5}, {1.0, 0.0, 2.0}, {1.0, 1.0}},
        {"an unsorted list is searched whole", {2.9}, {3.0, 0.0, 2.95}, {2.95}},
        {"farther than the start distance takes the first", {5e6}, {1.0, 2.0}, {1.0}},
        {"no values", {}, {1.0}, {}},
        {"no targets leaves no values", {1.0, 2.0}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<double> values = c.values;
        MeterAnalyserThread::snapToNearest(values, c.targets);
        EXPECT_EQ(values, c.snapped);
    }
}

namespace {

// The plain form of snapping: every value compared with every target.
std::vector<double> snapByScan(std::vector<double> values, const std::vector<double>& targets)
{
    if (targets.empty())
        return {};
    for (double& value : values) {
        double best = 999999;
        std::size_t chosen = 0;
        for (std::size_t i = 0; i < targets.size(); ++i) {
            const double distance = std::fabs(value - targets[i]);
            if (distance < best) {
                best = distance;
                chosen = i;
            }
        }
        value = targets[chosen];
    }
    return values;
}

bool sameBits(const std::vector<double>& a, const std::vector<double>& b)
{
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}

} // namespace

TEST(MeterAnalyserThread, SnapToNearestGivesTheFullScansResultsBitForBit)
{
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* what;
        std::vector<double> values, targets;
    };
    const Case cases[] = {
        {"halfway between two targets", {0.5, 1.5, 2.5}, {0.0, 1.0, 2.0, 3.0}},
        {"repeated targets", {0.9, 1.0, 1.1, 2.6}, {0.0, 1.0, 1.0, 1.0, 3.0, 3.0}},
        {"signed zeros", {0.0, -0.0, 0.25}, {-0.0, 0.0, 1.0}},
        {"targets far below the value round to one distance", {0.75, 1.0}, {1e-17, 2e-17, 3e-17}},
        {"beyond the reach", {-5e6, 2e6, 5e6}, {0.0, 1.0}},
        {"infinities", {-inf, 0.2, inf}, {-inf, 0.0, 1.0, inf}},
        {"values before and after all targets", {-3.0, 0.0, 10.0, 99.0}, {1.0, 2.0, 9.0}},
        {"one target", {0.0, 1.0, 7.0}, {3.0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<double> walked = c.values;
        MeterAnalyserThread::snapToNearest(walked, c.targets);
        EXPECT_TRUE(sameBits(walked, snapByScan(c.values, c.targets)));
    }

    // Ascending lists on a coarse grid, so that repeats and exact ties are
    // common.
    std::uint32_t state = 5;
    auto next = [&state](unsigned range) {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) % range;
    };
    for (int round = 0; round < 300; ++round) {
        std::vector<double> values(next(40)), targets(1 + next(40));
        for (double& v : values)
            v = next(64) * 0.125;
        for (double& t : targets)
            t = next(32) * 0.25;
        std::sort(values.begin(), values.end());
        std::sort(targets.begin(), targets.end());
        std::vector<double> walked = values;
        MeterAnalyserThread::snapToNearest(walked, targets);
        ASSERT_TRUE(sameBits(walked, snapByScan(values, targets))) << round;
    }
}

TEST(MeterAnalyserThread, SampleCountOfAProjectLength)
{
    struct Case {
        double seconds;
        std::uint32_t count;
    };
    const Case cases[] = {
        {60.0, 2646000},                 // a new project
        {10.5, 463050},
        {0.00001, 0},                    // 0.441 samples, truncated
        {0.0, 0},
        {-3.0, 0},
        {std::numeric_limits<double>::quiet_NaN(), 0},
        {100000.0, 115032704},           // 4410000000 keeps its low 32 bits
        {std::numeric_limits<double>::infinity(), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(meterSampleCount(c.seconds), c.count) << c.seconds;
}

TEST(MeterAnalyserThread, ReadsTheTrackFromZeroForTheProjectLength)
{
    TestTrack tenSeconds(std::vector<double>(441000, 0.25));
    AudioDataTrack empty(0.5f, 0.8f);
    Receiver receiver;
    struct Case {
        const char* what;
        const AudioDataTrack* track;
        double projectLength;
        std::uint32_t count;
    };
    const Case cases[] = {
        {"a 60 s project reads only the 10 s the track holds", &tenSeconds.track, 60.0, 441000},
        {"a shorter project cuts the track", &tenSeconds.track, 2.5, 110250},
        {"a project of 0.00001 s reads nothing", &tenSeconds.track, 0.00001, 0},
        {"a track without placements delivers nothing", &empty, 60.0, 0},
    };
    for (const Case& c : cases) {
        MeterAnalyserThread worker(&receiver, c.track, c.projectLength, 1);
        EXPECT_EQ(worker.getSampleCount(), c.count) << c.what;
    }
}

TEST(MeterAnalyserThread, ReadsTheSamplesTheTrackHandsOutBitForBit)
{
    // The plain way the samples were read: the track's getSamples into a
    // buffer of doubles for the project, then moved to their start.
    auto plain = [](const AudioDataTrack& track, double projectLength) {
        const std::uint32_t capacity = meterSampleCount(projectLength);
        std::vector<double> buffer(capacity);
        std::uint32_t start = 0;
        std::uint32_t count = capacity;
        track.getSamples(start, count, buffer.data());
        if (start > 0 && count > 0 && start <= capacity - count) {
            std::memmove(buffer.data() + start, buffer.data(), sizeof(double) * count);
            std::fill(buffer.data(), buffer.data() + start, 0.0);
            count += start;
        }
        buffer.resize(count);
        return buffer;
    };

    // Two recordings of different lengths and values in one store.
    AudioLibObject store(true);
    store.setSampleRate(44100);
    store.allocate(3 * 44100);
    for (std::uint32_t i = 0; i < 3 * 44100; ++i)
        store.append(static_cast<std::int16_t>(static_cast<int>(i * 7919u % 65536u) - 32768));
    AudioSegment longer(&store, 0, 2 * 44100);
    AudioSegment shorter(&store, 2 * 44100, 3 * 44100);

    struct Case {
        const char* what;
        std::vector<std::pair<AudioSegment*, double>> placements;
        double projectLength;
    };
    const Case cases[] = {
        {"at 0 s", {{&longer, 0.0}}, 5.0},
        {"at 1.25 s", {{&longer, 1.25}}, 5.0},
        {"cut by the project's end", {{&longer, 0.5}}, 1.7},
        {"beginning after the project's end", {{&longer, 3.0}}, 2.0},
        {"two placements: the later one is read", {{&longer, 0.0}, {&shorter, 2.5}}, 6.0},
        {"a later placement at 0 s keeps the earlier start", {{&shorter, 2.0}, {&longer, 0.0}}, 6.0},
        {"no placements", {}, 5.0},
        {"a project of no length", {{&longer, 0.0}}, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AudioDataTrack track(0.5f, 0.8f);
        for (const auto& placement : c.placements)
            track.addSegment(placement.first, placement.second, 44100);
        const std::vector<double> expected = plain(track, c.projectLength);
        const std::shared_ptr<const meterTracker::SampleSource> source =
            MeterAnalyserThread::readSamples(track, c.projectLength);
        std::vector<double> actual(source->size());
        source->read(0, actual.size(), actual.data());
        EXPECT_TRUE(sameBits(actual, expected)) << actual.size() << " " << expected.size();
    }
}

TEST(MeterAnalyserThread, OneEventWithTheMeterOfAClickTrack)
{
    const testaudio::ClickTrack clicks = testaudio::clickTrack(44100, 16.0, 0.5, 4);
    TestTrack track(clicks.samples);
    const std::unique_ptr<MeterResult> result = analyse(track.track, 60.0, 77);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->projectSerial, 77u);

    // Snapping makes every bar a beat and every beat a tatum, exactly.
    ASSERT_GE(result->beats->size(), 28u);
    for (double t : *result->beats)
        EXPECT_TRUE(contains(*result->tatums, t)) << t;
    for (double t : *result->bars)
        EXPECT_TRUE(contains(*result->beats, t)) << t;

    // On a steady click track the tatums fall on the beats, so snapping moves
    // a beat no farther than the tracker's own beats lie from the clicks
    // (6 frames, as the tracker's click-track test allows).
    const double tolerance = 6 / frameRate;
    for (double t : *result->beats) {
        if (t > 1.0 && t < 15.0) {
            EXPECT_LT(testaudio::distanceToNearest(t, clicks.clicks), tolerance) << t;
        }
    }
    for (double t : *result->bars) {
        if (t > 1.0 && t < 15.0) {
            EXPECT_LT(testaudio::distanceToNearest(t, clicks.downbeats), tolerance) << t;
        }
    }

    // 36 band series of one value per accent frame of the 16 s analysed (not
    // of the 60 s project), then an empty one. The count is near 16 s of
    // frames: the first frame needs a whole analysis window of 4 hops.
    ASSERT_EQ(result->bandAccents->size(), 37u);
    const std::size_t frames = (*result->bandAccents)[0]->size();
    EXPECT_NEAR(static_cast<double>(frames), 16.0 * frameRate, 4.0);
    for (std::size_t band = 0; band < 36; ++band)
        EXPECT_EQ((*result->bandAccents)[band]->size(), frames) << band;
    EXPECT_TRUE((*result->bandAccents)[36]->empty());
}

TEST(MeterAnalyserThread, ATrackWithoutSamplesStillPostsTheEmptyMeter)
{
    AudioDataTrack empty(0.5f, 0.8f);
    const std::unique_ptr<MeterResult> result = analyse(empty, 60.0);
    ASSERT_TRUE(result);
    const std::vector<double> single{0.0};
    EXPECT_EQ(*result->tatums, single);
    EXPECT_EQ(*result->beats, single);
    EXPECT_EQ(*result->bars, single);
    ASSERT_EQ(result->bandAccents->size(), 37u);
}

TEST(MeterAnalyserThread, AnalysesAreDeterministicAndCountFromTheProjectStart)
{
    // The same recording placed at 1 s, and with a second of silence in front
    // placed at 0 s: both put the same samples on the time axis, so both must
    // give the same meter, bit for bit, and so must a second analysis.
    const testaudio::ClickTrack clicks = testaudio::clickTrack(44100, 8.0, 0.45, 3);
    std::vector<double> padded(44100, 0.0);
    padded.insert(padded.end(), clicks.samples.begin(), clicks.samples.end());
    TestTrack atZero(padded);
    TestTrack atOneSecond(clicks.samples, 1.0);

    const std::unique_ptr<MeterResult> first = analyse(atZero.track, 20.0);
    const std::unique_ptr<MeterResult> again = analyse(atZero.track, 20.0);
    const std::unique_ptr<MeterResult> moved = analyse(atOneSecond.track, 20.0);
    ASSERT_TRUE(first && again && moved);
    EXPECT_TRUE(sameMeter(*first, *again));
    EXPECT_TRUE(sameMeter(*first, *moved));
    EXPECT_GT(first->beats->size(), 10u);
}

TEST(MeterAnalyserThread, AnExceptionPostsNothingAndIsReported)
{
    TestTrack track(std::vector<double>(44100, 0.1));
    CapturingLog log;
    Receiver receiver;
    auto run = [&](auto error, const char* text) {
        SCOPED_TRACE(text);
        ThrowingWorker<decltype(error)> worker(&receiver, &track.track, error);
        runToEnd(worker);
        EXPECT_TRUE(worker.isDone());
        EXPECT_FALSE(worker.hasPosted());
        EXPECT_FALSE(worker.takeResult());
        // Messages logged on the worker wait for the GUI thread to flush them.
        wxLog::FlushActive();
        EXPECT_TRUE(log.contains(text, wxLOG_Error)) << log.errorsText();
    };
    run(std::logic_error("row_index < nRows()"), "row_index < nRows()");
    run(std::bad_alloc(), "The meter analysis failed");
    run(42, "The meter analysis failed.");
    EXPECT_TRUE(receiver.events.empty());
}

TEST(MeterAnalyserThread, ACancelledAnalysisPostsNothing)
{
    const testaudio::ClickTrack clicks = testaudio::clickTrack(44100, 6.0, 0.5, 4);
    TestTrack track(clicks.samples);
    Receiver receiver;
    MeterAnalyserThread worker(&receiver, &track.track, 60.0, 1);
    worker.cancel();
    runToEnd(worker);
    EXPECT_TRUE(worker.isDone());
    EXPECT_FALSE(worker.takeResult());
    EXPECT_TRUE(receiver.events.empty());
}

TEST(MeterAnalyserThread, ResultsAreBitIdenticalToTheRecordedOnes)
{
    // The whole path from a track's 16-bit samples to the snapped result,
    // pinned to the values recorded before the path was made lighter: the
    // fingerprints of tatums, beats, bars and all band series.
    struct Case {
        const char* what;
        std::vector<double> samples;
        double start, projectLength;
        std::uint64_t tatums, beats, bars, bands;
    };
    const Case cases[] = {
        {"clicks with a tempo change", testaudio::clickTrack(44100, 30.0, 0.5, 4, 15.0, 0.4).samples, 0.0, 60.0,
         0x88bc1b52b9d63eeaull, 0x24406f416d69b394ull, 0xcc0b3f18b851179full, 0xd0cb65e1eca79a4cull},
        {"a band placed at 1.5 s, cut by the project's end", testaudio::bandMixture(44100, 20.0), 1.5, 18.0,
         0xd7385e4d980d9591ull, 0xdbad256cb5a35634ull, 0x71807253841b4bf3ull, 0xd83c21bbe3e91d69ull},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestTrack track(c.samples, c.start);
        const std::unique_ptr<MeterResult> result = analyse(track.track, c.projectLength);
        ASSERT_TRUE(result);
        testaudio::Fingerprint tatums, beats, bars, bands;
        tatums.add(*result->tatums);
        beats.add(*result->beats);
        bars.add(*result->bars);
        for (const std::vector<double>* band : *result->bandAccents)
            bands.add(*band);
        char actual[160];
        std::snprintf(actual, sizeof actual, "0x%016llxull, 0x%016llxull, 0x%016llxull, 0x%016llxull",
                      static_cast<unsigned long long>(tatums.hash), static_cast<unsigned long long>(beats.hash),
                      static_cast<unsigned long long>(bars.hash), static_cast<unsigned long long>(bands.hash));
        EXPECT_TRUE(tatums.hash == c.tatums && beats.hash == c.beats && bars.hash == c.bars && bands.hash == c.bands)
            << "actual " << actual;
    }
}
