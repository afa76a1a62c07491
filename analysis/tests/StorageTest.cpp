/*
 * Tests Storage, a track's salience store: a log-spaced grid of 1500 bins from 15 Hz to just under
 * 920 Hz, the frame count of 4096-sample frames with a 1024-sample hop, the colour ramp and pixel
 * rendering. render() starts a single background calculation on a worker thread, and parameter
 * changes during a run lead to one restart. The tests also cover failed thread creation and
 * deleting the store or track mid-run. A calculation's completion is only handled when wx events
 * are handed over, so the helpers pump pending events while they wait. Results are checked bit for
 * bit against one VisSalienceFunction run over the whole signal.
 */
#include "analysis/Storage.h"
#include "analysis/SalienceAnalyserThread.h"
#include "analysis/VisSalienceFunction.h"
#include "analysis/tests/WorkerFixtures.h"

#include "testsupport/CapturingLog.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/utils.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

// A named namespace: the unity build puts the test files into one source.
namespace storage_test {
namespace {

constexpr double pi = 3.14159265358979323846;

// Sums harmonics partials at multiples of f0, each of the same amplitude, at 44100 Hz; the peak
// can reach amplitude times harmonics, for example 0.1 × 5 = 0.5.
std::vector<double> harmonicTone(double f0, int samples, double amplitude = 0.1, int harmonics = 5)
{
    std::vector<double> x(samples, 0.0);
    for (int i = 0; i < samples; ++i)
        for (int h = 1; h <= harmonics; ++h)
            x[i] += amplitude * std::sin(2.0 * pi * h * f0 * i / 44100.0);
    return x;
}

// Hands queued events over until done() holds. The bound only keeps a broken
// build from hanging the run; it is far beyond any calculation here, even
// under a sanitizer.
bool pumpUntil(const std::function<bool()>& done)
{
    // 120000 rounds of at most 2 ms each bound the wait at about 240 s.
    for (int i = 0; i < 120000 && !done(); ++i) {
        wxAppConsole::GetInstance()->ProcessPendingEvents();
        // Sleeps only when still not done, so a finished condition costs no extra delay.
        if (!done())
            wxMilliSleep(2);
    }
    return done();
}

bool runToEnd(Storage& store)
{
    return pumpUntil([&] { return !store.isCalculating(); });
}

// The samples the store reads: the track's own, as value / 32767.
std::vector<double> trackSamples(const AudioDataTrack& track)
{
    // Sized from the track length in samples at 44100 Hz.
    std::vector<double> x(static_cast<std::size_t>(Storage::sampleCountOf(track.getLength())));
    std::uint32_t start = 0;
    std::uint32_t count = static_cast<std::uint32_t>(x.size());
    track.getSamples(start, count, x.data());
    // Keeps only as many samples as count holds after getSamples.
    x.resize(count);
    return x;
}

// The matrix one calculation over the whole signal gives.
std::vector<double> wholeSignalSalience(const std::vector<double>& x, const Storage& store, double negWeight,
                                        double gain)
{
    // The same grid and frame layout as the store: 4096-sample frames, a 1024-sample hop, bins
    // from 15 to 920 Hz.
    VisSalienceFunction function(44100, 4096, 1024, 15.0, 920.0);
    const double* rows =
        function.calculate(x.data(), static_cast<int>(x.size()), store.getBinFrequencies(), negWeight, gain);
    // The rows point into the local function's buffer, which dies on return, so they are copied:
    // frames × 1500 values.
    return std::vector<double>(rows, rows + std::size_t(function.getFrameCount()) * 1500);
}

// A store whose worker threads cannot be created while failing is set.
class FailingStorage : public Storage {
public:
    using Storage::Storage;
    bool failing = true;
    int creates = 0;

protected:
    // Counts every creation attempt so the test can see that painting never retries.
    wxThreadError createThread(SalienceAnalyserThread& worker) override
    {
        ++creates;
        return failing ? wxTHREAD_NO_RESOURCE : Storage::createThread(worker);
    }
};

// Counts the repaint requests while it lives.
struct RepaintCounter {
    int requests = 0;
    RepaintCounter()
    {
        // The handler captures this, so the destructor clears it before any later store could call
        // into a dead counter.
        SalienceStore::setRepaintHandler([this](SalienceStore&) { ++requests; });
    }
    ~RepaintCounter() { SalienceStore::setRepaintHandler(nullptr); }
};

int errorCount(const CapturingLog& log)
{
    return static_cast<int>(std::count_if(log.entries().begin(), log.entries().end(),
                                          [](const CapturingLog::Entry& e) { return e.level == wxLOG_Error; }));
}

} // namespace

TEST(Storage, GridAndFrameArithmetic)
{
    TestTrack source(std::vector<double>(100, 0.0));
    Storage store(&source.track);
    const std::vector<double>& f = store.getBinFrequencies();
    // Bins are spaced by a constant ratio of (920/15)^(1/1500) ≈ 1.002748, so f[i] = 15 ×
    // 1.002748^i, and the top bin is 920 / 1.002748 ≈ 917.48.
    ASSERT_EQ(f.size(), 1500u);
    EXPECT_DOUBLE_EQ(f[0], 15.0);
    EXPECT_NEAR(f[1], 15.041, 5e-4);
    EXPECT_NEAR(f[750], 117.47, 5e-3);
    EXPECT_NEAR(f[1499], 917.48, 5e-3);

    struct Case {
        std::int64_t samples;
        int frames;
    };
    // Frames are (samples − 4096) / 1024 + 1 when at least 4096 samples exist: 4095 gives 0, 5120
    // gives 2, 400000 gives 386 + 1 = 387.
    for (const Case& c : {Case{4095, 0}, Case{4096, 1}, Case{5120, 2}, Case{400000, 387}, Case{0, 0}})
        EXPECT_EQ(Storage::framesOf(c.samples), c.frames) << c.samples;
    // Seconds become samples at 44100 per second; zero, negative and NaN lengths all give 0.
    EXPECT_EQ(Storage::sampleCountOf(1.0), 44100);
    EXPECT_EQ(Storage::sampleCountOf(0.0), 0);
    EXPECT_EQ(Storage::sampleCountOf(-2.0), 0);
    EXPECT_EQ(Storage::sampleCountOf(std::nan("")), 0);
}

TEST(Storage, NearestBinIsTheScanThatKeepsTheLowerOnATie)
{
    TestTrack source(std::vector<double>(100, 0.0));
    Storage store(&source.track);
    const std::vector<double>& f = store.getBinFrequencies();
    // Reference scan: with a strict less-than, the first bin of equal distance is kept, which is
    // the lower one.
    auto scan = [&](double hz) {
        int best = 0;
        double distance = 999999;
        for (int i = 0; i < 1500; ++i)
            if (std::fabs(hz - f[i]) < distance) {
                distance = std::fabs(hz - f[i]);
                best = i;
            }
        return best;
    };
    std::vector<double> probes = {15.0, 15.0001, 917.48, 919.99, 920.0, 440.0, 220.0};
    for (int i = 0; i + 1 < 1500; i += 37) {
        probes.push_back((f[i] + f[i + 1]) / 2);   // halfway: the lower wins
        probes.push_back(f[i]);
    }
    for (double hz : probes)
        ASSERT_EQ(store.nearestBin(hz), scan(hz)) << hz;
    // 919 Hz lies above f[1499] ≈ 917.48 Hz, so the nearest bin is the top one.
    EXPECT_EQ(store.nearestBin(919.0), 1499) << "above the top bin shows the top bin";
}

TEST(Storage, ColourRamp)
{
    struct Case {
        double value;
        std::uint8_t r, g, b;
    };
    // Red and blue rise 12 per unit up to 255 at 21.25, then green rises 12 per unit: at 30, (30 −
    // 21.25) × 12 = 105. At 0.05 the value 0.6 truncates to 0, and negative values clamp to black.
    const Case cases[] = {{0.0, 0, 0, 0},          {10.0, 120, 0, 120}, {21.25, 255, 0, 255},
                          {30.0, 255, 105, 255},   {42.5, 255, 255, 255}, {1000.0, 255, 255, 255},
                          {0.05, 0, 0, 0},         {-1.0, 0, 0, 0}};
    for (const Case& c : cases) {
        // Seeded with 9 so that a channel colourOf leaves unwritten would show.
        std::uint8_t rgb[3] = {9, 9, 9};
        Storage::colourOf(c.value, rgb);
        EXPECT_EQ(rgb[0], c.r) << c.value;
        EXPECT_EQ(rgb[1], c.g) << c.value;
        EXPECT_EQ(rgb[2], c.b) << c.value;
    }
}

TEST(Storage, FirstRenderStartsTheOnlyRunAndAllocatesTheMatrix)
{
    CapturingLog log;
    TestTrack source(harmonicTone(220.0, 20000));
    Storage store(&source.track);
    EXPECT_EQ(store.getFrameCount(), 0) << "nothing reserved before a calculation";
    EXPECT_FALSE(store.isCalculating());

    std::vector<std::uint8_t> rgb;
    store.render(0.0, 0.4, 100.0, 500.0, 40, 20, rgb);
    // render fills the whole 40 × 20 image even before any frame has been computed.
    EXPECT_EQ(rgb.size(), 40u * 20u * 3u);
    EXPECT_TRUE(store.isCalculating());
    // The first render reserves every frame of the 20000-sample track at once.
    EXPECT_EQ(store.getFrameCount(), Storage::framesOf(20000));
    EXPECT_NEAR(store.getFramesPerSecond(), store.getFrameCount() / source.track.getLength(), 1e-9);
    // A second paint while the run is going starts no second run.
    store.render(0.0, 0.4, 100.0, 500.0, 40, 20, rgb);
    EXPECT_EQ(store.getRunCount(), 1);

    ASSERT_TRUE(runToEnd(store));
    EXPECT_TRUE(store.isFinished());
    store.render(0.0, 0.4, 100.0, 500.0, 40, 20, rgb);
    EXPECT_FALSE(store.isCalculating()) << "a finished store starts nothing when painted";
    EXPECT_EQ(store.getRunCount(), 1);
    EXPECT_FALSE(log.hasErrors()) << log.errorsText();
    EXPECT_TRUE(log.contains("starting fundavis calculation"));
    EXPECT_TRUE(log.contains("fundavis calculation thread ready"));
}

TEST(Storage, BlocksGiveTheMatrixOfOneWholeCalculation)
{
    CapturingLog log;
    // 400000 samples: blocks at 0, 160768 and 321536 of 157, 157 and 73 frames.
    std::vector<double> x = harmonicTone(196.0, 400000, 0.05);
    // A second tone over the second half makes the blocks differ from each other.
    for (int i = 200000; i < 400000; ++i)
        x[i] += 0.05 * std::sin(2.0 * pi * 523.25 * i / 44100.0);
    TestTrack source(x);
    Storage store(&source.track);
    std::vector<std::uint8_t> rgb;
    store.render(0.0, 1.0, 100.0, 800.0, 8, 8, rgb);
    ASSERT_TRUE(runToEnd(store));
    ASSERT_EQ(store.getFrameCount(), 387);
    const std::vector<double> blocks = store.copyMatrix();
    // Compared with a whole-signal run using negative weight 0.0 and gain 1.9, the values this
    // store was left with.
    const std::vector<double> whole = wholeSignalSalience(trackSamples(source.track), store, 0.0, 1.9);
    ASSERT_EQ(whole.size(), blocks.size());
    EXPECT_TRUE(whole == blocks) << "bit-identical";
}

TEST(Storage, ParameterChangesDuringARunGiveExactlyOneFurtherRunWithTheLastValues)
{
    CapturingLog log;
    TestTrack source(harmonicTone(330.0, 200000));
    Storage store(&source.track);
    std::vector<std::uint8_t> rgb;
    store.render(0.0, 1.0, 100.0, 800.0, 8, 8, rgb);
    // The completion can only be handled when events are handed over, so both
    // changes land while the first run counts as running.
    store.setNegWeight(-0.2);
    store.setGain(2.5);
    store.setNegWeight(-0.5);
    // Three changes during one run only mark a restart; no second run has started yet.
    EXPECT_TRUE(store.isRestartRequested());
    EXPECT_EQ(store.getRunCount(), 1);

    ASSERT_TRUE(runToEnd(store));
    EXPECT_EQ(store.getRunCount(), 2);
    EXPECT_FALSE(store.isRestartRequested());
    // The one further run used the last values, −0.5 and 2.5, and not the passing −0.2.
    EXPECT_TRUE(store.copyMatrix() == wholeSignalSalience(trackSamples(source.track), store, -0.5, 2.5));

    // Done: a change starts one run at once.
    store.setGain(1.0);
    EXPECT_TRUE(store.isCalculating());
    ASSERT_TRUE(runToEnd(store));
    EXPECT_EQ(store.getRunCount(), 3);
}

TEST(Storage, DeletingTheStoreWhileItsWorkerRunsStopsTheWorkerFirst)
{
    CapturingLog log;
    const std::vector<double> x = harmonicTone(440.0, 44100 * 20, 0.1, 3);
    TestTrack source(x);
    // Three delays meet the worker at different points of its run; each time the store must stop
    // it before being freed.
    for (int delayMs : {0, 5, 40}) {
        SCOPED_TRACE(delayMs);
        auto store = std::make_unique<Storage>(&source.track);
        std::vector<std::uint8_t> rgb;
        store->render(0.0, 1.0, 100.0, 800.0, 8, 8, rgb);
        ASSERT_TRUE(store->isCalculating());
        wxMilliSleep(delayMs);
        store.reset();
        // Whatever the worker queued went with the store.
        wxAppConsole::GetInstance()->ProcessPendingEvents();
    }
}

TEST(Storage, ReplacingOrDeletingATrackMidRunIsClean)
{
    CapturingLog log;
    // With the factory registered, placing a segment on a track makes a store for it.
    Storage::registerFactory();
    {
        auto source = std::make_unique<TestTrack>(harmonicTone(220.0, 44100 * 15, 0.1, 3));
        Storage* first = dynamic_cast<Storage*>(source->track.getStorage());
        ASSERT_NE(first, nullptr) << "the placement made a store";
        std::vector<std::uint8_t> rgb;
        first->render(0.0, 1.0, 100.0, 800.0, 8, 8, rgb);
        wxMilliSleep(10);
        // A new placement replaces the store while its worker runs.
        source->track.addSegment(source->segment.get(), 20.0, 44100);
        Storage* second = dynamic_cast<Storage*>(source->track.getStorage());
        ASSERT_NE(second, nullptr);
        EXPECT_FALSE(second->isCalculating());
        second->render(0.0, 1.0, 100.0, 800.0, 8, 8, rgb);
        wxMilliSleep(10);
        // Deleting the track now takes the second store with its running worker.
        source.reset();
        wxAppConsole::GetInstance()->ProcessPendingEvents();
    }
    // Unregisters the factory so tracks in later tests get no store.
    SalienceStore::setFactory(nullptr);
}

TEST(Storage, FailedStartShowsOneErrorAndRetriesOnlyOnAParameterChange)
{
    CapturingLog log;
    TestTrack source(harmonicTone(220.0, 20000));
    FailingStorage store(&source.track);
    std::vector<std::uint8_t> rgb;
    store.render(0.0, 0.4, 100.0, 500.0, 10, 10, rgb);
    EXPECT_EQ(store.creates, 1);
    // One failed creation gives exactly one error and leaves the store failed, not calculating.
    EXPECT_EQ(errorCount(log), 1);
    EXPECT_TRUE(log.contains("Error starting analyser thread.", wxLOG_Error));
    EXPECT_FALSE(store.isCalculating());
    EXPECT_TRUE(store.hasFailed());

    for (int paint = 0; paint < 5; ++paint)
        store.render(0.0, 0.4, 100.0, 500.0, 10, 10, rgb);
    EXPECT_EQ(store.creates, 1) << "painting never retries";
    EXPECT_EQ(errorCount(log), 1);
    // A failed store paints all black: 10 × 10 pixels × 3 = 300 zero bytes.
    EXPECT_EQ(rgb, std::vector<std::uint8_t>(300, 0));

    store.failing = false;
    // A parameter change is the only way to retry; with creation working again it starts a run.
    store.setGain(2.0);
    EXPECT_EQ(store.creates, 2);
    EXPECT_TRUE(store.isCalculating());
    EXPECT_FALSE(store.hasFailed());
    ASSERT_TRUE(runToEnd(store));
    EXPECT_TRUE(store.isFinished());
    EXPECT_EQ(errorCount(log), 1);
}

TEST(Storage, RenderShowsA440HertzToneOnNote69sRows)
{
    CapturingLog log;
    TestTrack source(harmonicTone(440.0, 44100 * 2, 0.1));
    Storage store(&source.track);
    // Notes 48 .. 76 of a piano roll, 10 pixels each; the bands of the image
    // run from half a note below the lowest to half a note above the highest.
    auto noteHz = [](double note) { return 8.1758 * std::pow(2.0, note / 12.0); };
    const double fLow = noteHz(47.5);
    const double fHigh = noteHz(76.5);
    EXPECT_NEAR(fLow, 127.09, 0.01);
    EXPECT_NEAR(fHigh, 678.57, 0.01);
    const int width = 200;
    const int height = 290;
    std::vector<std::uint8_t> rgb;
    store.render(0.0, 3.0, fLow, fHigh, width, height, rgb);
    ASSERT_TRUE(runToEnd(store));
    store.render(0.0, 3.0, fLow, fHigh, width, height, rgb);

    // Brightness (red + green) of each pixel row over the columns inside the track.
    const int inside = static_cast<int>(width * 1.9 / 3.0);
    std::vector<double> rowLight(height, 0.0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < inside; ++x)
            rowLight[y] += rgb[(std::size_t(y) * width + x) * 3] + rgb[(std::size_t(y) * width + x) * 3 + 1];
    const int brightest = static_cast<int>(std::max_element(rowLight.begin(), rowLight.end()) - rowLight.begin());
    // Pixel row y (top first) is row s = height - 1 - y from the bottom, at
    // fLow (fHigh / fLow)^(s / height): compare in Hz, as the store does.
    const double rowHz = fLow * std::pow(fHigh / fLow, double(height - 1 - brightest) / height);
    EXPECT_GT(rowHz, noteHz(68.5));
    EXPECT_LT(rowHz, noteHz(69.5));
    EXPECT_GT(rowLight[brightest], 0.0);

    // Past the end of the track every column is black.
    for (int y = 0; y < height; ++y)
        for (int x = static_cast<int>(width * 2.1 / 3.0); x < width; ++x)
            ASSERT_EQ(rgb[(std::size_t(y) * width + x) * 3], 0) << x << "," << y;
}

TEST(Storage, RowsOutsideTheGridAndDegenerateSizesAreBlack)
{
    CapturingLog log;
    // 40 partials of 20 Hz reach 800 Hz, so rows inside the 15 to 920 Hz grid carry energy across
    // the picture.
    TestTrack source(harmonicTone(20.0, 44100, 0.3, 40));
    Storage store(&source.track);
    std::vector<std::uint8_t> rgb;
    store.render(0.0, 1.0, 10.0, 2000.0, 1, 1, rgb);
    ASSERT_TRUE(runToEnd(store));
    const int height = 200;
    store.render(0.2, 0.8, 10.0, 2000.0, 4, height, rgb);
    bool lit = false;
    for (int y = 0; y < height; ++y) {
        // The 200 rows span 10 to 2000 Hz, a ratio of 200; rows below 15 or above 920 Hz must be
        // black.
        const double f = 10.0 * std::pow(200.0, double(height - 1 - y) / height);
        const bool outside = f < 15.0 || f > 920.0;
        for (int x = 0; x < 4; ++x) {
            const std::uint8_t* p = &rgb[(std::size_t(y) * 4 + x) * 3];
            if (outside)
                ASSERT_EQ(p[0] + p[1] + p[2], 0) << f << " Hz";
            else
                lit = lit || p[0] > 0;
        }
    }
    EXPECT_TRUE(lit);

    // Times just below 0 truncate to frame 0; a whole frame before it is black.
    std::vector<std::uint8_t> atZero, justBelow, before;
    store.render(0.0, 0.01, 200.0, 300.0, 1, 4, atZero);
    // −0.0001 s truncates to frame 0 and looks like 0 s, while −0.1 s, over four 1024-sample
    // frames before the start, is black.
    store.render(-1e-4, 0.01, 200.0, 300.0, 1, 4, justBelow);
    store.render(-0.1, 0.01, 200.0, 300.0, 1, 4, before);
    EXPECT_EQ(justBelow, atZero);
    EXPECT_NE(atZero, std::vector<std::uint8_t>(12, 0));
    EXPECT_EQ(before, std::vector<std::uint8_t>(12, 0));

    for (auto size : {std::pair{0, 10}, std::pair{10, 0}, std::pair{-3, -3}}) {
        store.render(0.0, 1.0, 100.0, 500.0, size.first, size.second, rgb);
        // Zero or negative sizes still give at least one pixel in each direction, all black.
        const std::size_t pixels = std::size_t(std::max(size.first, 1)) * std::max(size.second, 1);
        EXPECT_EQ(rgb, std::vector<std::uint8_t>(pixels * 3, 0)) << "at least one pixel, black";
    }
    // Zero time and frequency spans give a black 3 × 3 image.
    store.render(0.0, 0.0, 0.0, 0.0, 3, 3, rgb);
    EXPECT_EQ(rgb, std::vector<std::uint8_t>(27, 0));
}

TEST(Storage, ShortOrEmptyTracksComputeNothingAndStayBlack)
{
    CapturingLog log;
    // Both lengths are under 4096 samples, so there are no frames: the run finishes at once and
    // the image stays black.
    for (int samples : {0, 4095}) {
        SCOPED_TRACE(samples);
        TestTrack source(std::vector<double>(samples, 0.5));
        Storage store(&source.track);
        std::vector<std::uint8_t> rgb;
        store.render(0.0, 1.0, 100.0, 500.0, 5, 5, rgb);
        ASSERT_TRUE(runToEnd(store));
        EXPECT_TRUE(store.isFinished());
        EXPECT_EQ(store.getFrameCount(), 0);
        store.render(0.0, 1.0, 100.0, 500.0, 5, 5, rgb);
        EXPECT_EQ(rgb, std::vector<std::uint8_t>(75, 0));
    }
    EXPECT_FALSE(log.hasErrors()) << log.errorsText();
}

TEST(Storage, APlacementAfterZeroSecondsIsAnalysedAtItsPlace)
{
    CapturingLog log;
    // The segment is placed at 1 s, so frames before it are computed from silence.
    TestTrack source(harmonicTone(220.0, 44100), 1.0);
    Storage store(&source.track);
    std::vector<std::uint8_t> rgb;
    store.render(0.0, 1.0, 100.0, 500.0, 5, 5, rgb);
    ASSERT_TRUE(runToEnd(store));
    const std::vector<double> m = store.copyMatrix();
    const double fps = store.getFramesPerSecond();
    auto rowSum = [&](double t) {
        // Row index is the time in seconds times frames per second, truncated.
        const std::size_t r = static_cast<std::size_t>(t * fps);
        double sum = 0.0;
        for (int i = 0; i < 1500; ++i)
            sum += m[r * 1500 + i];
        return sum;
    };
    EXPECT_EQ(rowSum(0.5), 0.0) << "silence before the placement";
    EXPECT_GT(rowSum(1.5), 0.0);
}

TEST(Storage, RepaintsAreCoalescedAndTheLastComesWithTheResult)
{
    CapturingLog log;
    RepaintCounter repaints;
    TestTrack source(harmonicTone(220.0, 44100 * 30, 0.1, 2));
    Storage store(&source.track);
    std::vector<std::uint8_t> rgb;
    const auto begun = std::chrono::steady_clock::now();
    store.render(0.0, 1.0, 100.0, 500.0, 5, 5, rgb);
    unsigned long versionSeen = store.getVersion();
    int versionChanges = 0;
    ASSERT_TRUE(pumpUntil([&] {
        if (store.getVersion() != versionSeen) {
            versionSeen = store.getVersion();
            ++versionChanges;
        }
        return !store.isCalculating();
    }));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count();
    EXPECT_GE(repaints.requests, 1);
    // One request per 100 ms at most while the worker runs, and one at the end.
    EXPECT_LE(repaints.requests, static_cast<int>(seconds / 0.1) + 2);
    EXPECT_GE(versionChanges, 1);

    const int before = repaints.requests;
    // Painting a finished store asks for no repaint, which keeps a paint from starting another
    // paint.
    store.render(0.0, 1.0, 100.0, 500.0, 5, 5, rgb);
    wxAppConsole::GetInstance()->ProcessPendingEvents();
    EXPECT_EQ(repaints.requests, before) << "painting asks for no repaint";
}

} // namespace storage_test
