/*
 * Tests the onset front end. An Onsets object is built for one sampling rate, fed with addSamples
 * and analysed with process, then read back as a per-band accent block or a summed accent signal.
 * The tests cover the rate-dependent geometry and when a pass or a read succeeds. They also cover
 * the static band-edge, rounding and low-pass helpers, repeatable analysis of silence, how a later
 * portion revises the last frame, click timing, discarding stored frames and the onset picker.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "lib/meter_noncausal/onsets.h"
#include "lib/meter_noncausal/tests/SyntheticAudio.h"

using ZEBMathLibrary::Matrix;

namespace {

// Reads the whole delay-compensated block from frame 0; getAccentBlock reshapes the 1x1 matrix,
// and a failed read is recorded as a test failure instead of stopping the test.
Matrix<double> accentsOf(const Onsets& onsets)
{
    Matrix<double> block(1, 1);
    EXPECT_TRUE(onsets.getAccentBlock(block, 0));
    return block;
}

} // namespace

TEST(Onsets, RateTableGivesGeometry)
{
    struct Case
    {
        int fs;
        double frameRate;
        unsigned bands, frameLength, delay;
    };
    // Each hop of half a frame gives two accent frames, so the frame rate is 4·fs/frameLength. For
    // example, 4·44100/1024 = 172.265625 and 4·8000/256 = 125.
    const Case cases[] = {{44100, 172.265625, 36, 1024, 11}, {32000, 125, 36, 1024, 8},
                          {22050, 172.265625, 18, 512, 11},  {16000, 125, 18, 512, 8},
                          {8000, 125, 9, 256, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fs);
        Onsets onsets(c.fs);
        EXPECT_EQ(onsets.frameRate(), c.frameRate);
        EXPECT_EQ(onsets.nBands(), c.bands);
        // A pass over one frame: two accent frames of every band.
        onsets.addSamples(std::vector<double>(c.frameLength, 0.25));
        ASSERT_TRUE(onsets.process());
        // The delay is read once a pass has succeeded.
        EXPECT_EQ(onsets.getDelay(), c.delay);
    }
}

TEST(Onsets, UnsupportedRateIsRefusedWithTheSupportedRates)
{
    testing::internal::CaptureStdout();
    // 48 kHz is not in the table, so construction prints the supported rates and throws
    // std::logic_error.
    EXPECT_THROW(Onsets(48000), std::logic_error);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Supported sampling rates: 44.1,32,22.05,16,8 kHz.\n");
    try {
        testing::internal::CaptureStdout();
        Onsets onsets(96000);
    } catch (const std::logic_error& e) {
        // rfind with position 0 returning 0 checks only that the message begins with this prefix.
        EXPECT_EQ(std::string(e.what()).rfind("0 ../lib/meter_noncausal/onsets.cpp:", 0), 0u) << e.what();
    }
    // Ends the second capture whatever path the construction took.
    testing::internal::GetCapturedStdout();
}

TEST(Onsets, PassesNeedACompleteFrameAndTheBlockNeedsMoreThanTheDelay)
{
    Onsets onsets(44100);
    EXPECT_FALSE(onsets.process()); // nothing added yet
    onsets.addSamples(std::vector<double>(1023, 0.1));
    // 1023 samples are one short of a 1024-sample frame, so there is still nothing to analyse.
    EXPECT_FALSE(onsets.process());
    onsets.addSamples(std::vector<double>(1, 0.1));
    EXPECT_TRUE(onsets.process());
    // A second call with no new samples does no pass.
    EXPECT_FALSE(onsets.process()); // nothing new
    std::vector<double> summed;
    // Only 2 accent frames are stored and the delay is 11, so neither read can succeed yet.
    ASSERT_FALSE(onsets.getSummedAccent(summed)); // 2 frames, delay 11
    Matrix<double> block(1, 1);
    EXPECT_FALSE(onsets.getAccentBlock(block, 0));

    // Five more hops: 12 stored frames, one more than the delay. The half
    // frame carried over from the first pass makes the next frame complete.
    onsets.addSamples(std::vector<double>(5 * 512, 0.1));
    ASSERT_TRUE(onsets.process());
    ASSERT_TRUE(onsets.getAccentBlock(block, 0));
    // One row per band and one column per stored frame from the requested start.
    EXPECT_EQ(block.nRows(), 36u);
    EXPECT_EQ(block.nCols(), 12u);
    EXPECT_TRUE(onsets.getSummedAccent(summed));
    EXPECT_EQ(summed.size(), 12u);
}

TEST(Onsets, ErbBandsAndLowpassRows)
{
    std::vector<double> edges;
    // Asks for 37 bands from 50 Hz to 90% of Nyquist (19845 Hz), which gives 38 edges with both
    // ends exact.
    Onsets::erbBandEdges(edges, 50.0, 0.9 * 44100 / 2, 37);
    ASSERT_EQ(edges.size(), 38u);
    EXPECT_NEAR(edges[0], 50.0, 1e-9);
    EXPECT_NEAR(edges[1], 84.2, 0.05);
    EXPECT_NEAR(edges[2], 122.5, 0.05);
    EXPECT_NEAR(edges[35], 15702.2, 0.05);
    EXPECT_NEAR(edges[36], 17654.0, 0.05);
    EXPECT_NEAR(edges[37], 19845.0, 1e-6);
    // Maps a frequency to a bin of the 1024-point frame by rounding half up. For example, 84.2 Hz
    // gives 1.955, which rounds to 2, and 19845 Hz gives 460.8, which rounds to 461.
    auto bin = [](double f) { return Onsets::roundHalfUp(1024 * f / 44100); };
    EXPECT_EQ(bin(edges[0]), 1);
    EXPECT_EQ(bin(edges[1]), 2);
    EXPECT_EQ(bin(edges[2]), 3);
    EXPECT_EQ(bin(edges[35]), 365);
    EXPECT_EQ(bin(edges[36]), 410);
    EXPECT_EQ(bin(edges[37]), 461);

    std::vector<double> b, a;
    // A 10 Hz cutoff normalised by half the accent frame rate is about 0.1161.
    Onsets::lowpassCoefficients(b, a, 10 / (172.265625 / 2));
    EXPECT_EQ(b[0], 1.934821074187553e-05);
    EXPECT_EQ(a[6], 0.2418954627503554);
    Onsets::lowpassCoefficients(b, a, 0.16); // not the 0.1741 row, 0.0141 away
    EXPECT_EQ(b[0], 0.0001070688974214216);
    EXPECT_EQ(a[1], -4.061643999213436);

    testing::internal::CaptureStdout();
    // A cutoff with no tabulated row prints a message and leaves the identity filter, b = a =
    // {1,0,0,0,0,0,0}.
    Onsets::lowpassCoefficients(b, a, 0.7);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Unknown cutoff frequency.\n");
    EXPECT_EQ(b, (std::vector<double>{1, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(a, b);
}

TEST(Onsets, SilenceIsAnalysedAsTheSameSeededNoise)
{
    const std::vector<double> silence(44100, 0.0);
    Onsets first(44100), second(44100);
    first.addSamples(silence);
    ASSERT_TRUE(first.process());
    // Whoever else uses the C library's generator changes nothing.
    std::srand(99);
    (void)std::rand();
    second.addSamples(silence);
    ASSERT_TRUE(second.process());
    const Matrix<double> a = accentsOf(first), b = accentsOf(second);
    // Equal blocks show that the noise used for silence is not drawn from the std::rand state
    // changed just above.
    EXPECT_TRUE(a == b);
    double total = 0;
    for (unsigned r = 0; r < a.nRows(); ++r)
        for (unsigned c = 0; c < a.nCols(); ++c) {
            ASSERT_TRUE(std::isfinite(a[r][c]));
            total += a[r][c];
        }
    // The accents of silence are finite and positive, not all zero.
    EXPECT_GT(total, 0.0);

    // After reset the same silence gives the first block again, so reset also restarts the noise.
    first.reset();
    first.addSamples(silence);
    ASSERT_TRUE(first.process());
    EXPECT_TRUE(accentsOf(first) == a);
}

TEST(Onsets, SecondPortionReplacesTheProvisionalLastFrame)
{
    const testaudio::ClickTrack track = testaudio::clickTrack(44100, 1.0, 0.1, 2);
    // One full frame plus 40 hops.
    const std::size_t split = 1024 + 40 * 512;
    Onsets onsets(44100);
    onsets.addSamples(track.samples.data(), split);
    ASSERT_TRUE(onsets.process());
    const Matrix<double> before = accentsOf(onsets);
    std::vector<double> sumBefore;
    ASSERT_TRUE(onsets.getSummedAccent(sumBefore));
    const unsigned d = onsets.getDelay();
    // The last stored frame of the first pass is column Q - 1 - D of the
    // delay-compensated block.
    const unsigned provisional = before.nCols() - 1 - d;

    onsets.addSamples(track.samples.data() + split, static_cast<unsigned>(track.samples.size() - split));
    ASSERT_TRUE(onsets.process());
    const Matrix<double> after = accentsOf(onsets);
    std::vector<double> sumAfter;
    ASSERT_TRUE(onsets.getSummedAccent(sumAfter));

    bool changed = false;
    double columnSum = 0;
    for (unsigned r = 0; r < after.nRows(); ++r) {
        changed = changed || after[r][provisional] != before[r][provisional];
        columnSum += after[r][provisional];
        // Every column before the provisional one must be unchanged bit for bit.
        for (unsigned c = 0; c < provisional; ++c)
            ASSERT_EQ(after[r][c], before[r][c]) << r << " " << c;
    }
    EXPECT_TRUE(changed);
    EXPECT_NE(sumAfter[provisional], sumBefore[provisional]);
    // The summed accent of a frame equals the sum of its band accents.
    EXPECT_NEAR(sumAfter[provisional], columnSum, 1e-12);
}

TEST(Onsets, ClickAccentsPeakJustBeforeTheClicks)
{
    const testaudio::ClickTrack track = testaudio::clickTrack(44100, 3.0, 0.6, 1);
    Onsets onsets(44100);
    onsets.addSamples(track.samples);
    ASSERT_TRUE(onsets.process());
    std::vector<double> summed;
    ASSERT_TRUE(onsets.getSummedAccent(summed));
    const double fr = onsets.frameRate();
    // An accent frame is indexed by the start of its analysis window, four
    // accent frames long, and a rise belongs to the frame before it: a click
    // at frame c peaks at c - 5, within one frame.
    for (double t : track.clicks) {
        const long c = std::lround(t * fr);
        // Searches ±12 frames around the click; the strict comparison keeps the first of equal
        // maxima.
        long peak = c - 12;
        for (long k = c - 12; k <= c + 12; ++k)
            if (summed.at(k) > summed.at(peak))
                peak = k;
        EXPECT_NEAR(peak, c - 5, 1) << t;
    }
}

TEST(Onsets, DiscardBeforeDropsOnlyStoredFrames)
{
    Onsets onsets(44100);
    // One frame plus 29 hops is 30 passes of two accent frames each, which stores 60 frames.
    onsets.addSamples(std::vector<double>(1024 + 29 * 512, 0.3));
    ASSERT_TRUE(onsets.process()); // 60 frames stored
    Matrix<double> block(1, 1);
    // 60 is past the last stored frame, 59, so the request is refused.
    EXPECT_FALSE(onsets.discardBefore(60));
    // Discarding before the first stored frame changes nothing and succeeds.
    EXPECT_TRUE(onsets.discardBefore(0));
    ASSERT_TRUE(onsets.getAccentBlock(block, 0));
    EXPECT_EQ(block.nCols(), 60u);
    const double kept = block[3][20];
    EXPECT_TRUE(onsets.discardBefore(20));
    // Frame indices stay absolute after discarding: start 19 is gone, and a read from 20 has 40
    // columns whose column 0 was column 20.
    EXPECT_FALSE(onsets.getAccentBlock(block, 19));
    ASSERT_TRUE(onsets.getAccentBlock(block, 20));
    EXPECT_EQ(block.nCols(), 40u);
    EXPECT_EQ(block[3][0], kept);
    EXPECT_TRUE(onsets.discardBefore(10)); // at or before the first stored frame: unchanged
    ASSERT_TRUE(onsets.getAccentBlock(block, 20));
    EXPECT_EQ(block.nCols(), 40u);
    // A start among the last D frames has no look-ahead to fill it.
    EXPECT_FALSE(onsets.getAccentBlock(block, 55));
}

TEST(Onsets, OnsetPickerKeepsEqualNeighboursAndDropsTheWeaker)
{
    Onsets onsets(44100);
    const double fr = 172.265625;
    std::vector<double> signal(60, 0.0);
    signal[20] = 1.0;
    // Nine frames at 172.265625 frames per second is about 52 ms.
    signal[29] = 1.0; // 52 ms later: closer than 85 ms
    std::vector<unsigned> frames;
    onsets.detectOnsets(frames, signal, fr, 44100, 0.5);
    EXPECT_EQ(frames, (std::vector<unsigned>{20, 29}));
    signal[29] = 2.0;
    onsets.detectOnsets(frames, signal, fr, 44100, 0.5);
    // Of two close candidates the stronger one is kept.
    EXPECT_EQ(frames, std::vector<unsigned>{29});
    signal[29] = 0.0;
    signal[20] = 0.0;
    onsets.detectOnsets(frames, signal, fr, 44100, 0.5);
    EXPECT_EQ(frames, std::vector<unsigned>{0}); // no candidate at all
    // A one-sample signal yields no frames at all.
    onsets.detectOnsets(frames, {1.0}, fr, 44100, 0.5);
    EXPECT_TRUE(frames.empty());
}
