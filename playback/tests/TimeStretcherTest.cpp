#include "playback/PlaybackRate.h"
#include "playback/TimeStretcher.h"
#include "playback/tests/StretchSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace stretchtest;

namespace {

constexpr int N = 4096;

// Feeds a continuous stereo sine block by block at one rate, as the audio
// callback does, and keeps the output and the ring slot of every frame.
class SineFeed {
public:
    explicit SineFeed(TimeStretcher& stretcher, double frequency = 1000.0)
        : stretcher(stretcher), frequency(frequency)
    {
        stretcher.setFrameObserver(
            [](void* context, int slot) { static_cast<SineFeed*>(context)->slots.push_back(slot); }, this);
    }

    void blocks(double rate, int count)
    {
        for (int b = 0; b < count; ++b) {
            const int n = PlaybackRate::projectSamples(N, rate);
            std::vector<float> left = sine(frequency, position, n);
            std::vector<float> right = left;
            position += n;
            consumedBefore = consumed();
            const TimeStretcher::Output out = stretcher.process(left.data(), right.data(), n);
            output.insert(output.end(), out.left, out.left + N);
            stretcher.clearOutput();
            fed += n;
        }
    }

    long consumed() const { return fed - stretcher.getInputBacklog(); }

    TimeStretcher& stretcher;
    double frequency;
    long position = 0;
    long fed = 0;
    long consumedBefore = 0;
    std::vector<float> output;
    std::vector<int> slots;
};

TEST(TimeStretcher, FirstBlockAtRateOneIsTheInputHalved)
{
    TimeStretcher stretcher(N);
    std::vector<float> left = sine(1000.0, 0, N), right = sine(500.0, 0, N);
    const std::vector<float> l0 = left, r0 = right;
    const TimeStretcher::Output out = stretcher.process(left.data(), right.data(), N);
    EXPECT_EQ(out.left, left.data());
    EXPECT_EQ(out.right, right.data());
    for (int i = 0; i < N; ++i) {
        ASSERT_EQ(out.left[i], l0[i] * 0.5f) << i;
        ASSERT_EQ(out.right[i], r0[i] * 0.5f) << i;
    }
    EXPECT_EQ(stretcher.getLatency(), 0);
}

// A stretch starts from silence until more than 10815 samples are buffered;
// from then on the latency stays near that plus the input backlog.
TEST(TimeStretcher, StretchedOutputStartsAfterPriming)
{
    TimeStretcher stretcher(N);
    SineFeed feed(stretcher);
    feed.blocks(0.8, 1);
    EXPECT_FALSE(stretcher.isPrimed());
    EXPECT_TRUE(std::all_of(feed.output.begin(), feed.output.end(), [](float v) { return v == 0.0f; }));
    feed.blocks(0.8, 3);
    EXPECT_TRUE(stretcher.isPrimed());
    feed.blocks(0.8, 20);
    EXPECT_GE(stretcher.getOutputBacklog(), 10815 - N);
    EXPECT_LE(stretcher.getLatency(), 10815 + 2 * TimeStretcher::windowSize);
    EXPECT_GE(stretcher.getLatency(), 10815 - N);
}

// Ten blocks at rate 1 after a stretched block still pay back through the
// vocoder; the eleventh is bypassed; the eleventh bypassed block sets the
// output back so that a later stretch starts 10815 samples deep in silence.
TEST(TimeStretcher, RateOneCountersAfterAStretch)
{
    TimeStretcher stretcher(N);
    SineFeed feed(stretcher);
    feed.blocks(0.8, 3);
    EXPECT_EQ(stretcher.getRateOneBlocks(), 0);
    for (int b = 1; b <= 10; ++b) {
        std::vector<float> left(N, 0.25f), right(N, 0.25f);
        const TimeStretcher::Output out = stretcher.process(left.data(), right.data(), N);
        EXPECT_NE(out.left, left.data()) << b;
        EXPECT_EQ(stretcher.getRateOneBlocks(), b);
        EXPECT_EQ(stretcher.getBypassBlocks(), 0);
    }
    for (int b = 1; b <= 11; ++b) {
        std::vector<float> left(N, 0.25f), right(N, 0.25f);
        const TimeStretcher::Output out = stretcher.process(left.data(), right.data(), N);
        EXPECT_EQ(out.left, left.data()) << b;
        EXPECT_EQ(stretcher.getLatency(), 0);
        EXPECT_EQ(stretcher.heldInput(), 0.0);
        EXPECT_EQ(stretcher.getBypassBlocks(), b) << b;
    }
    const int backlog = stretcher.getOutputBacklog();
    EXPECT_EQ(backlog, 10815);
    EXPECT_EQ(stretcher.getTimeDebt(), 0);
    // The next stretched block reads the cleared slots: silence.
    std::vector<float> left(2 * N / 3, 0.25f), right = left;
    const TimeStretcher::Output out = stretcher.process(left.data(), right.data(), static_cast<int>(left.size()));
    EXPECT_TRUE(std::all_of(out.left, out.left + N / 2, [](float v) { return v == 0.0f; }));
}

// A restart (a seek) forgets all the stretcher holds: the next block is new
// material only, but for its first fadeLength samples, where what would have
// come next fades out. A stretched block asks for new material first, a
// bounded number of blocks of it; at ratio 1 the bypass takes over at once.
TEST(TimeStretcher, ARestartForgetsWhatItHeld)
{
    const int fade = TimeStretcher::fadeLength;
    for (double rate : {0.5, 0.8, 1.0, 1.25, 1.5}) {
        SCOPED_TRACE(rate);
        TimeStretcher stretcher(N), twin(N);
        SineFeed feed(stretcher), same(twin);
        feed.blocks(0.8, 8);
        same.blocks(0.8, 8);
        const int n = PlaybackRate::projectSamples(N, rate);
        stretcher.restart(n);
        EXPECT_EQ(stretcher.bypasses(n), rate == 1.0);
        int refills = 0;
        for (; stretcher.wantsRefill(); ++refills) {
            std::vector<float> left(n), right(n);
            stretcher.refill(left.data(), right.data(), n);
        }
        EXPECT_EQ(refills > 0, rate != 1.0);
        EXPECT_LE(refills, TimeStretcher::maxRefills);
        // Silence from here on; the twin shows what would have come next.
        std::vector<float> left(n), right(n), twinLeft(n), twinRight(n);
        const TimeStretcher::Output out = stretcher.process(left.data(), right.data(), n);
        const TimeStretcher::Output next = twin.process(twinLeft.data(), twinRight.data(), n);
        ASSERT_GT(std::fabs(next.left[0]) + std::fabs(next.left[1]), 0.0f);
        for (int i = 0; i < N; ++i) {
            const float g = i < fade ? TimeStretcher::fadeOutGain(i) : 0.0f;
            ASSERT_FLOAT_EQ(out.left[i], g * next.left[i]) << i;
            ASSERT_FLOAT_EQ(out.right[i], g * next.right[i]) << i;
        }
        for (int b = 0; b < 4; ++b) {
            std::fill(left.begin(), left.end(), 0.0f);
            std::fill(right.begin(), right.end(), 0.0f);
            const TimeStretcher::Output later = stretcher.process(left.data(), right.data(), n);
            EXPECT_TRUE(std::all_of(later.left, later.left + N, [](float v) { return v == 0.0f; })) << b;
        }
        EXPECT_EQ(stretcher.heldInput() > 0.0, rate != 1.0);
    }
}

// Where new material joins old (a seek, a loop wrap) the old fades out as
// the new fades in, their gains summing to one: material in phase across the
// join passes unchanged, and where the new is silent the old fades out
// alone. The old is at full strength where the join begins and gone at its
// end, on a raised cosine, whose steps are no larger than pi / 2 / fade, so
// that a join at opposite phases turns over without a click. A cross-fade
// split over two blocks (a wrap near a block's end) makes the same samples.
TEST(TimeStretcher, AJoinCrossFadesFromTheOldToTheNew)
{
    const int fade = TimeStretcher::fadeLength;
    std::vector<float> tone(fade), other(fade), silence(fade);
    for (int i = 0; i < fade; ++i) {
        tone[i] = static_cast<float>(0.4 * std::sin(2 * pi * i / 13));
        other[i] = static_cast<float>(0.3 * std::cos(2 * pi * i / 7));
    }
    const struct {
        const char* name;
        const std::vector<float>& fresh;
        const std::vector<float>& old;
    } cases[] = {{"in phase", tone, tone}, {"unrelated", tone, other}, {"new silent", silence, other},
                 {"old silent", tone, silence}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<float> out = c.fresh, split = c.fresh;
        TimeStretcher::crossFade(c.old.data(), out.data(), out.data(), 0, fade);
        TimeStretcher::crossFade(c.old.data(), split.data(), split.data(), 0, 11);
        TimeStretcher::crossFade(c.old.data() + 11, split.data() + 11, split.data() + 11, 11, fade - 11);
        for (int i = 0; i < fade; ++i) {
            const float g = TimeStretcher::fadeOutGain(i);
            ASSERT_NEAR(out[i], g * c.old[i] + (1.0f - g) * c.fresh[i], 1e-6f) << i;
            ASSERT_EQ(split[i], out[i]) << i;
        }
    }
    std::vector<float> same = tone;
    TimeStretcher::crossFade(tone.data(), same.data(), same.data(), 0, fade);
    for (int i = 0; i < fade; ++i)
        ASSERT_NEAR(same[i], tone[i], 1e-6f) << i;

    EXPECT_GT(TimeStretcher::fadeOutGain(0), 0.99f);
    EXPECT_LT(TimeStretcher::fadeOutGain(fade - 1), 0.01f);
    for (int i = 1; i < fade; ++i) {
        const float step = TimeStretcher::fadeOutGain(i - 1) - TimeStretcher::fadeOutGain(i);
        ASSERT_GE(step, 0.0f) << i;
        ASSERT_LE(step, pi / 2 / fade + 1e-6) << i;
    }
}

// The clock puts the MIDI where heldInput() says the audio is: a click fed
// in must come out there. Onsets (where a click first rises above 0.05, its
// peak being 0.2 to 0.5 after the stretch) come out within 4.5 ms of output
// time of that place on average at every ratio (2 to 3.5 ms after it), each
// one within 8 ms, the vocoder's smearing of a click over its frames.
// (Counting the backlogs from frame start to frame start would put the
// average 9 ms before it at half speed and 7 ms after it at 1.5.)
TEST(TimeStretcher, AClickComesOutWhereTheHeldInputSays)
{
    const long spacing = 22050;
    for (double rate : {0.5, 0.8, 1.25, 1.5}) {
        SCOPED_TRACE(rate);
        TimeStretcher stretcher(N);
        const int n = PlaybackRate::projectSamples(N, rate);
        std::vector<float> out;
        std::vector<double> at;   // input position of every output sample, as heldInput() puts it
        long position = 0;
        for (int b = 0; b < 200; ++b) {
            std::vector<float> left(n);
            for (int i = 0; i < n; ++i)
                left[i] = (position + i) % spacing < 32 ? 0.9f : 0.0f;
            std::vector<float> right = left;
            const TimeStretcher::Output o = stretcher.process(left.data(), right.data(), n);
            position += n;
            const double next = position - stretcher.heldInput();
            for (int k = 0; k < N; ++k) {
                out.push_back(o.left[k]);
                at.push_back(next - (N - k) * static_cast<double>(n) / N);
            }
            stretcher.clearOutput();
        }
        double sum = 0.0;
        int clicks = 0;
        long quiet = 0;
        for (std::size_t j = 0; j < out.size(); ++j) {
            if (std::fabs(out[j]) < 0.05f) {
                ++quiet;
                continue;
            }
            if (quiet > 4410 && at[j] > spacing) {
                const double click = std::round(at[j] / spacing) * spacing;
                const double error = (at[j] - click) * N / n / sampleRate;   // seconds of output
                EXPECT_LT(std::fabs(error), 0.008) << "click at " << click;
                sum += error;
                ++clicks;
            }
            quiet = 0;
        }
        ASSERT_GE(clicks, 15);
        EXPECT_LT(std::fabs(sum / clicks), 0.0045);
    }
}

// A steady sine keeps its pitch and a steady level at every rate of the
// range. The level is taken over 256-sample windows: over whole blocks a
// dropped or doubled frame changes the level by less than half a decibel,
// over 256 samples by about 3 dB.
TEST(TimeStretcher, SteadySineKeepsPitchAndLevel)
{
    for (double rate : {0.5, 0.8, 1.25, 1.5}) {
        TimeStretcher stretcher(N);
        stretcher.setDetectTransients(false);
        SineFeed feed(stretcher);
        feed.blocks(rate, 40);
        // Well after priming and after the first frames' ramp.
        const std::vector<float> steady(feed.output.begin() + 10 * N, feed.output.end());
        const std::vector<float> middle(steady.begin() + 8 * N, steady.begin() + 12 * N);
        EXPECT_NEAR(peakFrequency(middle, 990.0, 1010.0), 1000.0, 3.0) << rate;

        std::vector<double> levels;
        for (std::size_t i = 0; i + 256 <= steady.size(); i += 256)
            levels.push_back(rms(steady.data() + i, 256));
        std::vector<double> sorted = levels;
        std::sort(sorted.begin(), sorted.end());
        const double median = sorted[sorted.size() / 2];
        EXPECT_GT(median, 0.05) << rate;
        for (std::size_t i = 0; i < levels.size(); ++i)
            ASSERT_NEAR(decibels(levels[i] / median), 0.0, 1.0) << "rate " << rate << " window " << i;

        // The vocoder's own gain: below rate 1, where frames repeat, the
        // overlapping frames sum to 2/3 of the input, 2.5 dB above the
        // bypass. Above it, where analysis frames are skipped, the phases of
        // the bins beside the peak alias over two hops and the level is
        // lower, though just as steady.
        if (rate < 1.0) {
            EXPECT_NEAR(median / (0.5 / std::sqrt(2.0)), 0.667, 0.03) << rate;
        }
    }
}

// Successive frames land exactly one hop apart, also from one call to the next.
TEST(TimeStretcher, FramesAreOneHopApartAcrossCalls)
{
    for (double rate : {0.5, 0.75, 0.8, 1.0 / 0.8, 1.5}) {
        TimeStretcher stretcher(N);
        SineFeed feed(stretcher);
        feed.blocks(rate, 60);
        ASSERT_GT(feed.slots.size(), 100u);
        for (std::size_t i = 1; i < feed.slots.size(); ++i)
            ASSERT_EQ((feed.slots[i] - feed.slots[i - 1] + 7 * N) % (7 * N), TimeStretcher::hop)
                << "rate " << rate << " frame " << i;
    }
}

// The stretcher consumes input at the rate: consumed input over synthesised
// output is the rate, within the few frames still held in the rings.
TEST(TimeStretcher, ConsumesInputAtTheRate)
{
    for (double rate : {0.5, 0.8, 1.25, 1.5}) {
        TimeStretcher stretcher(N);
        SineFeed feed(stretcher);
        feed.blocks(rate, 100);
        const double synthesised = static_cast<double>(feed.slots.size()) * TimeStretcher::hop;
        EXPECT_NEAR(feed.consumed() / synthesised, rate, 0.01 * rate) << rate;
    }
}

// At ratio 1 without transients every analysis frame is used once and no
// debt builds up.
TEST(TimeStretcher, RatioOneWithoutTransientsAdvancesOneFrameEach)
{
    TimeStretcher stretcher(N);
    stretcher.setDetectTransients(false);
    SineFeed feed(stretcher);
    feed.blocks(0.8, 2);
    for (int b = 0; b < 10; ++b) {
        feed.blocks(1.0, 1);
        EXPECT_EQ(stretcher.getTimeDebt(), 0) << b;
        EXPECT_EQ(stretcher.getFrameAdvance(), 0) << b;
    }
}

TEST(TimeStretcher, ArithmeticOfTheFrameChoice)
{
    TimeStretcher stretcher(N);
    // No debt: the effective rate is the ratio itself.
    EXPECT_FLOAT_EQ(stretcher.effectiveRate(0.8f), 0.8f);
    // p = pos + hop / r against the frame starts c x hop, (c + 1) x hop, ...
    const struct {
        int c;
        float r, pos;
        int frames;
    } cases[] = {
        {2, 1.0f, 192.0f, 0},    // p = 384: the current frame start, no skip
        {1, 1.0f, 192.0f, 0},    // p = 384 = (c + 1) x hop: not beyond it
        {2, 2.0f, 200.0f, -1},   // p = 296 < 384: repeat the frame
        {0, 0.5f, 0.0f, 1},      // p = 384: beyond 192, not beyond 384
        {0, 0.4f, 0.0f, 2},      // p = 480
    };
    for (const auto& c : cases)
        EXPECT_EQ(stretcher.framesToAdvance(c.c, c.r, c.pos), c.frames) << c.c << " " << c.r << " " << c.pos;
    const float pi = 3.14159265f;
    EXPECT_NEAR(TimeStretcher::princarg(3.0f * pi), -pi, 1e-5f);
    EXPECT_NEAR(TimeStretcher::princarg(0.5f), 0.5f, 1e-7f);
    EXPECT_NEAR(TimeStretcher::princarg(-2.5f * pi), -0.5f * pi, 1e-5f);
}

// A block outside the rate range, as a faulty caller might hand it, is held
// to the range: no crash, finite output, and the refusal is counted.
TEST(TimeStretcher, OutOfRangeBlocksAreClamped)
{
    TimeStretcher stretcher(N);
    std::vector<float> left(4 * N, 0.3f), right(4 * N, 0.3f);
    for (int n : {0, -7, 100, 3 * N, 4 * N}) {
        const TimeStretcher::Output out = stretcher.process(left.data(), right.data(), n);
        for (int i = 0; i < N; ++i)
            ASSERT_TRUE(std::isfinite(out.left[i]) && std::isfinite(out.right[i])) << n;
        stretcher.clearOutput();
    }
    EXPECT_EQ(stretcher.refusedBlocks(), 5u);
    EXPECT_EQ(stretcher.minimumInput(), 2048);
    EXPECT_EQ(stretcher.maximumInput(), 6144);
}

TEST(PlaybackRate, SliderAndClampShareOneRange)
{
    EXPECT_DOUBLE_EQ(PlaybackRate::fromSlider(PlaybackRate::sliderMinimum), PlaybackRate::minimum);
    EXPECT_DOUBLE_EQ(PlaybackRate::fromSlider(PlaybackRate::sliderMaximum), PlaybackRate::maximum);
    EXPECT_DOUBLE_EQ(PlaybackRate::fromSlider(0), 1.0);
    EXPECT_DOUBLE_EQ(PlaybackRate::clamp(3.0), 1.5);
    EXPECT_DOUBLE_EQ(PlaybackRate::clamp(-1.0), 0.5);
    EXPECT_DOUBLE_EQ(PlaybackRate::clamp(std::nan("")), 1.0);
    EXPECT_EQ(PlaybackRate::projectSamples(4096, 1.0), 4096);
    EXPECT_EQ(PlaybackRate::projectSamples(4096, 1.5), 6144);
}

} // namespace
