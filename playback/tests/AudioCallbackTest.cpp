// The audio callback, called directly as PortAudio's thread would: live
// pitch, mix, stretch, clocks and output, and that it allocates nothing.

#include "model/AudioDataTrack.h"
#include "model/Project.h"
#include "model/tests/AudioTestFiles.h"
#include "model/tests/FakeViews.h"
#include "playback/PlaybackRate.h"
#include "playback/PlaybackState.h"
#include "playback/Sequencer.h"
#include "playback/tests/StretchSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "playback/tests/CountingAllocator.h"

using namespace audiotest;

namespace {

constexpr unsigned long frames = 4096;

class AudioCallback : public ::testing::Test {
protected:
    AudioCallback()
    {
        host.projectDir = dir.path();
        project = std::make_unique<Project>();
        project->addRulerTrack();
        state.project.store(project.get());
        output.assign(2 * frames, 1.0f);
    }

    // A mono track whose samples are all value, left only at volume 1.
    void addTrack(std::int16_t value, std::int64_t length = 44100 * 10)
    {
        addTrack(length, [value](std::int64_t) { return value; });
    }
    // The same with sample f made by sample(f).
    void addTrack(std::int64_t length, const std::function<std::int16_t(std::int64_t)>& sample)
    {
        const std::string path = dir.file("t" + std::to_string(count++) + ".wav");
        writeWav(path, 1, 44100, length, [&](int, std::int64_t f) { return sample(f); });
        ProjectTrack* track = project->importAudio(path);
        track->getAudioDataTrack()->setPan(0.0f);
        track->getAudioDataTrack()->setVolume(1.0f);
    }
    // Sample f of a ramp track: each sample tells where it came from.
    static std::int16_t ramp(std::int64_t f) { return static_cast<std::int16_t>(f % 20000); }

    void run(const float* input = nullptr) { Sequencer::audioCallback(input, output.data(), frames, state); }
    // The output of this many blocks, one after the other.
    std::vector<float> play(int blocks)
    {
        std::vector<float> played;
        for (int b = 0; b < blocks; ++b) {
            run();
            played.insert(played.end(), output.begin(), output.end());
        }
        return played;
    }
    // A seek as the sequencer makes it while a stream runs: the new place
    // prepared in the spare stretcher on this (the GUI) thread.
    void seek(std::uint32_t position) { state.requestSeek(++tickets, position, true); }
    std::uint32_t tickets = 0;

    // The samples of a block played (at rate 1, where the bypass hands the
    // mix of a ramp track back sample for sample), its first mixed after
    // before samples, that lie where the report puts them; from the block's
    // sample from on, leaving out those a cross-fade blends: the
    // wrapFadeLength samples before each wrap of a loop at least that long.
    // A wrap's cross-fade begins before the wrap is made, in the block before
    // it may be, so the report is one read after the next block. Returns how
    // many were checked, or -1 at the first that lies elsewhere.
    int expectWhereTheReportSays(const PlaybackState::Timeline& line, const float* block, std::int64_t before,
                                 int from = 0)
    {
        const int fade = PlaybackState::wrapFadeLength;
        int checked = 0;
        for (int k = from; k < static_cast<int>(frames); ++k) {
            const std::int64_t at = before + k;
            PlaybackState::Wrap next;
            if (line.lastWrap(static_cast<double>(at + fade), next) && next.at > at &&
                next.end - next.start >= static_cast<std::uint32_t>(fade))
                continue;
            // Asked for the middle of the sample: a loop of one sample puts
            // a whole pass in the span of one.
            const auto position =
                static_cast<std::int64_t>(std::floor(line.positionAt((at + 0.5) / 44100.0, 44100.0) * 44100.0));
            EXPECT_NEAR(block[2 * k] * 2.0f * 32767.0f, ramp(position), 0.01f) << "sample " << k;
            if (std::fabs(block[2 * k] * 2.0f * 32767.0f - ramp(position)) > 0.01f)
                return -1;   // one is enough to tell
            ++checked;
        }
        return checked;
    }

    TempDir dir;
    FakeHost host;
    std::unique_ptr<Project> project;
    PlaybackState state;
    std::vector<float> output;
    int count = 0;
};

TEST_F(AudioCallback, ConsumesTheBlockScaledByTheRate)
{
    const struct {
        float rate;
        std::uint32_t consumed;
    } cases[] = {{1.0f, 4096}, {1.5f, 6144}, {0.5f, 2048}, {0.8f, 3277}};
    for (const auto& c : cases) {
        state.rate.store(c.rate);
        const std::uint32_t before = state.samplePosition.load();
        run();
        EXPECT_EQ(state.samplePosition.load() - before, c.consumed) << c.rate;
    }
}

// At rate 1 the stretcher is bypassed: the output is the mix halved, left and
// right interleaved, and the clock offset is the clock minus the position.
TEST_F(AudioCallback, RateOneOutputsTheMixHalved)
{
    addTrack(16384);
    state.clockCount.store(0.5);
    run();
    const float expected = 16384.0f / 32768.0f * 0.5f;
    for (unsigned long k = 0; k < frames; k += 512) {
        EXPECT_NEAR(output[2 * k], expected, 1e-3f) << k;
        EXPECT_NEAR(output[2 * k + 1], 0.0f, 1e-6f) << k;
    }
    EXPECT_DOUBLE_EQ(state.clockOffset.load(), 0.5 - 4096.0 / 44100.0);
}

// While the GUI thread holds the model, the block is silent, but the
// stretcher runs and the position and clock offset move on, so the MIDI
// clock stays locked.
TEST_F(AudioCallback, BusyModelPlaysSilenceAndTheClocksMoveOn)
{
    addTrack(16384);
    state.rate.store(0.8f);
    for (int i = 0; i < 4; ++i)
        run();
    std::atomic<bool> held{false}, release{false};
    std::thread gui([&] {
        std::lock_guard<std::mutex> lock(project->mixLock);
        held = true;
        while (!release)
            std::this_thread::yield();
    });
    while (!held)
        std::this_thread::yield();
    const std::uint32_t before = state.samplePosition.load();
    state.clockCount.store(10.0);
    run();
    release = true;
    gui.join();
    EXPECT_EQ(state.samplePosition.load() - before, 3277u);
    // The audible position: what was mixed, less what the stretcher holds.
    const double inside = state.stretcher->heldInput();
    EXPECT_GT(inside, 0.0);
    EXPECT_DOUBLE_EQ(state.clockOffset.load(), 10.0 - (state.samplePosition.load() - inside) / 44100.0);
}

// A seek while a stretch plays: the block that takes it plays nothing of
// what the stretcher held from the old place (after the fade of its first
// samples), and the new place sounds in that same block, with no gap of the
// quarter second the stretcher holds. At rate 1 after a stretch the same.
// The project: a tone of 1 kHz for 5 s, then silence.
TEST_F(AudioCallback, ASeekPlaysNothingOfTheOldPlaceAndTheNewAtOnce)
{
    const std::string path = dir.file("tone.wav");
    writeWav(path, 1, 44100, 44100 * 10, [](int, std::int64_t f) -> std::int16_t {
        return f < 44100 * 5 ? static_cast<std::int16_t>(16000 * std::sin(2 * M_PI * 1000.0 * f / 44100)) : 0;
    });
    ProjectTrack* track = project->importAudio(path);
    track->getAudioDataTrack()->setPan(0.0f);
    track->getAudioDataTrack()->setVolume(1.0f);
    auto level = [&](unsigned long from, unsigned long to) {
        double sum = 0.0;
        for (unsigned long k = from; k < to; ++k)
            sum += output[2 * k] * output[2 * k];
        return std::sqrt(sum / static_cast<double>(to - from));
    };
    const int fade = TimeStretcher::fadeLength;
    const struct {
        float before, after;   // rate before and at the seek
    } cases[] = {{0.5f, 0.5f}, {0.8f, 0.8f}, {1.25f, 1.25f}, {1.5f, 1.5f}, {0.8f, 1.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "rate " << c.before << " then " << c.after);
        state.rate.store(c.before);
        seek(44100);
        for (int i = 0; i < 8; ++i)
            run();
        const double tone = level(0, frames);
        ASSERT_GT(tone, 0.1);

        // Into the silence: after the fade, nothing.
        state.rate.store(c.after);
        seek(44100 * 7);
        run();
        EXPECT_LT(level(fade, frames), 1e-6);
        EXPECT_GT(level(0, fade / 4), 0.1 * tone);   // the old tone fades, it does not stop dead
        run();
        EXPECT_LT(level(0, frames), 1e-6);

        // Back into the tone: it sounds in the block that takes the seek,
        // from a window's worth of fading in on.
        seek(44100 * 2);
        run();
        const double first = level(TimeStretcher::windowSize, frames);
        for (int i = 0; i < 6; ++i)
            run();
        EXPECT_GT(first, 0.7 * level(0, frames));
    }
}

// Root-mean-square level of the left output channel over [from, to).
double leftLevel(const std::vector<float>& interleaved, std::size_t from, std::size_t to)
{
    double sum = 0.0;
    for (std::size_t k = from; k < to; ++k)
        sum += interleaved[2 * k] * interleaved[2 * k];
    return std::sqrt(sum / static_cast<double>(to - from));
}

// The loop wraps inside the block, at its end sample: at rate 1 (the bypass
// hands the mix back halved, sample for sample) the block plays the project
// up to the sample before the loop end and then the loop start, whole from
// its first sample; over the last wrapFadeLength samples before the end,
// the end fades out as the samples before the loop start fade in (over what
// is left of them, after a seek into them). A wrap whose cross-fade has
// begun is made at the loop it began with, though the loop goes off before
// the next block reaches its end. At every rate the
// block consumes its samples across the wrap, and the callback counts it.
// The project: sample f is f mod 20000, so each sample tells where it came
// from.
TEST_F(AudioCallback, TheLoopWrapsAtItsEndSampleInsideTheBlock)
{
    addTrack(44100 * 4, ramp);
    const auto sample = [&](std::int64_t f) { return ramp(f) / 32767.0f * 0.5f; };

    // What precedes the start differs from the loop's end, so that it shows.
    const std::uint32_t start = 10000, end = 50500;
    const int fade = PlaybackState::wrapFadeLength;
    // Sample k of a block that wraps after `before` samples, with a fade of
    // length samples.
    const auto expected = [&](int before, int k, int length) {
        if (k >= before)
            return sample(start + k - before);
        const int i = k - (before - length);
        if (i < 0)
            return sample(end - before + k);
        const float out = TimeStretcher::fadeOutGain(i, length);
        return out * sample(end - before + k) + (1.0f - out) * sample(start - before + k);
    };
    state.loop.store(PlaybackState::packLoop(start, end));
    state.requestSeek(1, end - 1000, false, false);
    run();
    // 1000 samples of this pass, then the next from the loop start.
    EXPECT_EQ(state.samplePosition.load(), start + 4096 - 1000);
    EXPECT_EQ(static_cast<unsigned>(state.callback.mixing.wraps), 1u);
    for (int k = 0; k < 4096; ++k)
        ASSERT_NEAR(output[2 * k], expected(1000, k, fade), 1e-6f) << k;

    state.requestSeek(2, end - 4096 - 50, false);
    run();
    state.loop.store(0);
    run();
    EXPECT_EQ(state.samplePosition.load(), start + 4096 - 50);
    EXPECT_EQ(static_cast<unsigned>(state.callback.mixing.wraps), 1u);
    for (int k = 0; k < 4096; ++k)
        ASSERT_NEAR(output[2 * k], expected(50, k, fade), 1e-6f) << k;
    run();
    EXPECT_EQ(static_cast<unsigned>(state.callback.mixing.wraps), 1u);

    // A seek into the fade: it runs over what is left.
    state.loop.store(PlaybackState::packLoop(start, end));
    state.requestSeek(3, end - 50, false, false);
    run();
    for (int k = 0; k < 4096; ++k)
        ASSERT_NEAR(output[2 * k], expected(50, k, 50), 1e-6f) << k;

    // A wrap that falls in the next block's first samples, and at the rates
    // the stretcher plays.
    for (float rate : {0.5f, 0.8f, 1.25f, 1.5f}) {
        SCOPED_TRACE(rate);
        state.rate.store(rate);
        const int n = PlaybackRate::projectSamples(frames, rate);
        state.requestSeek(4, end - n - 7, false);
        run();
        EXPECT_EQ(state.samplePosition.load(), end - 7u);
        run();
        EXPECT_EQ(state.samplePosition.load(), start + n - 7u);
        EXPECT_EQ(state.callback.mixing.wraps, 1u);
    }
}

// What the callback reports is where its audio came from: every sample of
// the output, counted from the seek's origin, lies where the report's wraps
// put it, through a seek just before the loop end, a loop moved while its
// wrap was mixed, and a loop switched off. At rate 1 the bypass hands the mix
// back sample for sample; the samples a cross-fade blends are left out.
TEST_F(AudioCallback, TheReportSaysWhereEverySampleCameFrom)
{
    addTrack(44100 * 6, ramp);

    const int fade = TimeStretcher::fadeLength, wrapFade = PlaybackState::wrapFadeLength;
    const auto loop = [&](std::uint32_t start, std::uint32_t end) {
        state.loop.store(PlaybackState::packLoop(start, end));
    };
    loop(44100, 52000);
    seek(51000);
    PlaybackState::Timeline line;
    std::vector<float> played;
    for (int block = 0; block < 12; ++block) {
        if (block == 2)
            loop(60000, 70000);   // the wrap at 52000 is mixed: the audio goes on from 44100
        if (block == 10)
            loop(0, 0);   // after its second wrap, at 36900 mixed
        const std::int64_t before = block == 0 ? 0 : line.mixed;
        run();
        played.insert(played.end(), output.begin(), output.end());
        ASSERT_TRUE(state.readTimeline(line));
        ASSERT_EQ(line.ticket, tickets);
        ASSERT_EQ(line.mixed - before, 4096);
    }
    // Every block against the last report, which holds every wrap.
    int checked = 0;
    for (int block = 0; block < 12; ++block) {
        const int placed =
            expectWhereTheReportSays(line, played.data() + 2 * frames * block, block * 4096, block == 0 ? fade : 0);
        ASSERT_GE(placed, 0) << "block " << block;
        checked += placed;
    }
    // The wraps: at the first end, then twice at the moved loop's end.
    ASSERT_EQ(line.wraps, 3u);
    EXPECT_EQ(line.wrap(0).at, 52000 - line.origin);
    EXPECT_EQ(line.wrap(0).start, 44100u);
    EXPECT_EQ(line.wrap(1).end, 70000u);
    EXPECT_EQ(line.wrap(1).at - line.wrap(0).at, 70000 - 44100);
    EXPECT_EQ(line.wrap(2).at - line.wrap(1).at, 70000 - 60000);
    EXPECT_EQ(checked, 12 * 4096 - fade - 3 * wrapFade);   // the seek and three wraps
}

// The position a timeline gives for a count: from the origin until the first
// wrap, from each wrap's start after it, whether the wraps are kept one by
// one or as a run at the same bounds; before the oldest run it keeps, a loop
// that short repeated as that one did.
TEST(PlaybackTimeline, PositionOfACount)
{
    PlaybackState::Timeline line;
    line.origin = -100;
    EXPECT_DOUBLE_EQ(line.positionAt(0.0, 1.0), -100.0);
    EXPECT_DOUBLE_EQ(line.positionAt(250.0, 1.0), 150.0);
    line.addWrap(300, 50, 200);   // mixed 300 from -100: reached 200, on from 50
    line.addWrap(500, 70, 250);   // reached 250 (the loop's end moved), on from 70
    EXPECT_EQ(line.runs, 2u);
    const struct {
        double count, position;
    } cases[] = {{299.5, 199.5}, {300.0, 50.0}, {499.0, 249.0}, {500.0, 70.0}, {900.0, 470.0}};
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(line.positionAt(c.count, 1.0), c.position) << c.count;
    EXPECT_DOUBLE_EQ(line.positionAt(1.5, 100.0), 0.5);   // seconds at 100 samples a second

    // A loop of 10 samples from 20 that wrapped 40 times: one run.
    PlaybackState::Timeline shortLoop;
    shortLoop.origin = 25;
    for (int w = 0; w < 40; ++w)
        shortLoop.addWrap(5 + 10 * w, 20, 30);
    EXPECT_EQ(shortLoop.runs, 1u);
    EXPECT_EQ(shortLoop.wraps, 40u);
    EXPECT_EQ(shortLoop.wrap(39).at, 395);
    const struct {
        double count, position;
    } shortCases[] = {{398.0, 23.0}, {309.0, 24.0}, {31.0, 26.0}, {4.0, 29.0}, {408.0, 33.0}};
    for (const auto& c : shortCases)
        EXPECT_DOUBLE_EQ(shortLoop.positionAt(c.count, 1.0), c.position) << c.count;

    // The loop moved on by a sample every third wrap, for 20 runs: the four
    // oldest are no longer kept, and their counts fold into the oldest kept.
    PlaybackState::Timeline moving;
    moving.origin = 0;
    std::vector<PlaybackState::Wrap> made;
    std::int64_t at = 0, from = 0;
    for (std::uint32_t r = 0; r < 20; ++r) {
        for (int j = 0; j < 3; ++j) {
            const std::uint32_t start = 100 + r, end = 110 + r;
            at += end - from;   // mixed from the last start to this end
            from = start;
            moving.addWrap(at, start, end);
            made.push_back({at, start, end});
        }
    }
    ASSERT_EQ(moving.wraps, 60u);
    EXPECT_EQ(moving.runs, 20u);
    for (std::uint64_t k = 12; k < 60; ++k) {
        EXPECT_EQ(moving.wrap(k).at, made[k].at) << k;
        EXPECT_EQ(moving.wrap(k).start, made[k].start) << k;
        EXPECT_DOUBLE_EQ(moving.positionAt(made[k].at + 4.5, 1.0), made[k].start + 4.5) << k;
    }
    const PlaybackState::Wrap& oldestKept = made[12];
    EXPECT_EQ(moving.wrap(10).at, oldestKept.at - 20);
    EXPECT_DOUBLE_EQ(moving.positionAt(oldestKept.at - 3.0, 1.0), oldestKept.start + 7.0);
    EXPECT_DOUBLE_EQ(moving.positionAt(oldestKept.at - 13.0, 1.0), oldestKept.start + 7.0);
}

// However short the loop, down to one sample, every sample lies where the
// report puts it: a block of such a loop wraps hundreds of times, which the
// report keeps as one run while the loop stays, through loops set again
// after every block, more of them than the report keeps runs of.
TEST_F(AudioCallback, TheReportPlacesEverySampleOfAShortLoop)
{
    addTrack(44100 * 2, ramp);
    const int lengths[] = {1, 7, 3, 300, 2, 129, 1, 64};
    const auto loopOfBlock = [&](int block) {
        const auto start = static_cast<std::uint32_t>(1000 + 3000 * block);
        state.loop.store(PlaybackState::packLoop(start, start + lengths[block % 8]));
    };
    loopOfBlock(0);
    seek(500);
    PlaybackState::Timeline line;
    std::vector<float> previous;
    for (int block = 0; block <= 20; ++block) {
        SCOPED_TRACE(testing::Message() << "block " << block);
        // Each loop ends beyond the one before: the block plays on to its end
        // and wraps there.
        if (block > 0 && block < 20)
            loopOfBlock(block);
        const std::int64_t before = block == 0 ? 0 : line.mixed;
        const std::uint64_t wrapsBefore = line.wraps;
        run();
        ASSERT_TRUE(state.readTimeline(line));
        if (block < 20) {
            EXPECT_GT(line.wraps - wrapsBefore, lengths[block % 8] < 10 ? 100u : 0u);
        }
        if (block > 0) {
            ASSERT_GT(expectWhereTheReportSays(line, previous.data(), before - 4096,
                                               block == 1 ? TimeStretcher::fadeLength : 0),
                      0);
        }
        previous = output;
    }
    EXPECT_EQ(line.runs, 20u);
}

// The wrap count runs on past 2^31 and 2^32, which a loop of one sample
// reaches in 13.5 and 27 hours: the report carries it whole and places every
// sample.
TEST_F(AudioCallback, TheWrapCountRunsOnPast32Bits)
{
    addTrack(44100, ramp);
    for (const std::uint64_t from : {std::uint64_t{0x7fffffff} - 2, std::uint64_t{0xffffffff} - 2}) {
        SCOPED_TRACE(from);
        seek(1000);
        state.loop.store(PlaybackState::packLoop(3000, 3007));
        run();
        // As if the loop had wrapped that many times more.
        ASSERT_EQ(state.callback.mixing.runs, 1u);
        state.callback.mixing.wraps += from;
        state.callback.mixing.history[0].first += from;
        PlaybackState::Timeline line;
        ASSERT_TRUE(state.readTimeline(line));
        std::vector<float> previous;
        for (int block = 0; block < 4; ++block) {
            const std::int64_t before = line.mixed;
            run();
            ASSERT_TRUE(state.readTimeline(line));
            if (block > 0) {
                ASSERT_GT(expectWhereTheReportSays(line, previous.data(), before - 4096), 0) << "block " << block;
            }
            previous = output;
        }
        // From the first wrap at the loop's end on, one every 7 samples.
        const std::int64_t first = 3007 - line.origin;
        EXPECT_EQ(line.wraps - from, static_cast<std::uint64_t>((line.mixed - first) / 7 + 1));
        EXPECT_EQ(line.wrap(line.wraps - 1).at, first + static_cast<std::int64_t>(line.wraps - from - 1) * 7);
    }
}

// The level holds across a loop wrap and across a seek at every rate, with
// no hole and no bump. Levels are taken over 128 samples (2.9 ms) against
// the steady tone's. The loop of a tone of 441 Hz is a whole number of its
// periods long, so that the loop's end and what precedes its start are in
// phase: the cross-fade into the wrap, whose gains sum to one, passes the
// tone unchanged (doubled, it would be a step the stretcher takes for an
// onset, leaving holes of up to 23 dB where its vocoded frames meet the
// frames passed through). The seek joins it to a tone of 630 Hz, unrelated
// over the fade; each tone is held to its own steady level (above rate 1
// the vocoder plays the two 4 and 9 dB below the bypass). 3.5 dB either way
// are allowed; above rate 1, 6 dB, where the vocoder's own level swings by
// about 3 dB over short windows, and the first frames of new material,
// passed through as an onset, sound at the bypass's level before the
// vocoder's takes over.
TEST_F(AudioCallback, TheLevelHoldsAcrossAWrapAndASeek)
{
    const std::string path = dir.file("tone.wav");
    writeWav(path, 1, 44100, 44100 * 10, [](int, std::int64_t f) -> std::int16_t {
        const double hz = f < 44100 * 5 ? 441.0 : 630.0;
        return static_cast<std::int16_t>(16000 * std::sin(2 * M_PI * hz * f / 44100.0));
    });
    ProjectTrack* track = project->importAudio(path);
    track->getAudioDataTrack()->setPan(0.0f);
    track->getAudioDataTrack()->setVolume(1.0f);
    const std::size_t window = 128;
    for (float rate : {0.5f, 0.8f, 1.0f, 1.25f, 1.5f}) {
        SCOPED_TRACE(testing::Message() << "rate " << rate);
        state.rate.store(rate);
        // Wraps within the first blocks, at every rate.
        state.loop.store(PlaybackState::packLoop(44100, 44100 + 6000));
        seek(44100);
        run();
        std::vector<float> played;
        for (int b = 0; b < 12; ++b) {
            if (b == 8) {
                ASSERT_GE(state.callback.mixing.wraps, 3u);
                state.loop.store(0);
                seek(44100 * 6);
            }
            run();
            played.insert(played.end(), output.begin(), output.end());
        }
        // Each tone against its own steady level (the vocoder plays them a
        // few dB apart at some rates).
        const double before = leftLevel(played, 0, frames);
        const double after = leftLevel(played, 11 * frames, 12 * frames);
        ASSERT_GT(std::min(before, after), 0.03);
        double lowest = 1.0, highest = 1.0;
        for (std::size_t k = 0; k + window <= played.size() / 2; k += window / 4) {
            const double level = leftLevel(played, k, k + window);
            const double steady = k + window <= 8 * frames ? before : k >= 8 * frames + TimeStretcher::fadeLength
                                                                     ? after
                                                                     : std::min(before, after);
            lowest = std::min(lowest, level / steady);
            highest = std::max(highest, level / std::max(before, after));
        }
        const double allowed = rate > 1.0f ? 6.0 : 3.5;
        EXPECT_GT(20 * std::log10(lowest), -allowed);
        EXPECT_LT(20 * std::log10(highest), allowed);
    }
}

// The largest step from one sample to the next of the left output channel
// over [from, to).
double leftStep(const std::vector<float>& interleaved, std::size_t from, std::size_t to)
{
    return stretchtest::largestStep(interleaved.data(), from, to, 2);
}

// A wrap or a seek on sustained sound does not click: where old and new
// meet, no step from one sample to the next exceeds 4 times the largest
// step of the same tone in steady play, whatever their phases. The tone,
// a cosine of 220 Hz, meets every join away from zero. The loops are 20 of
// its periods long plus a fraction of one, so that what follows the loop
// end lies that fraction of a period from the loop start (in phase, a
// quarter, opposite, three quarters, and 0.37 for no simple relation), with
// their starts at eight places in the period at rate 1 and two elsewhere;
// the wraps are measured where they are heard, after the stretcher's
// latency, away from the seek that starts each loop. The seeks land on
// eight places in the period, from wherever the tone was; the block that
// takes each, and the block after it, are measured.
TEST_F(AudioCallback, AWrapOrASeekOnASustainedToneDoesNotClick)
{
    constexpr double hz = 220.0, period = 44100.0 / hz;
    addTrack(44100 * 10, [](std::int64_t f) {
        return static_cast<std::int16_t>(16000 * std::cos(2 * M_PI * hz * static_cast<double>(f) / 44100.0));
    });
    const double allowed = 4.0;
    for (float rate : {0.5f, 0.8f, 1.0f, 1.25f, 1.5f}) {
        SCOPED_TRACE(testing::Message() << "rate " << rate);
        state.rate.store(rate);
        state.loop.store(0);
        seek(44100);
        play(3);
        const double steady = leftStep(play(6), 0, 6 * frames);
        ASSERT_GT(steady, 0.005);

        for (double fraction : {0.0, 0.25, 0.5, 0.75, 0.37}) {
            for (int place = 0; place < (rate == 1.0f ? 8 : 2); ++place) {
                const auto start = static_cast<std::uint32_t>(44100 * 2 + std::lround(place * period / 8));
                const auto end = static_cast<std::uint32_t>(start + std::lround((20 + fraction) * period));
                state.loop.store(PlaybackState::packLoop(start, end));
                seek(start);
                play(3);
                EXPECT_LE(leftStep(play(5), 0, 5 * frames) / steady, allowed)
                    << "wrap, loop end " << fraction << " of a period on, start at " << place << " eighths";
            }
        }

        state.loop.store(0);
        seek(44100 * 4);
        play(3);
        for (int place = 0; place < 8; ++place) {
            const float before = output[2 * (frames - 1)];
            seek(static_cast<std::uint32_t>(44100 * 3 + std::lround(place * period / 8)));
            std::vector<float> joined = {before, 0.0f};
            const std::vector<float> after = play(2);
            joined.insert(joined.end(), after.begin(), after.end());
            EXPECT_LE(leftStep(joined, 0, joined.size() / 2) / steady, allowed)
                << "seek to " << place << " eighths of a period";
        }
    }
}

// Sum of squares of the left output channel over the 4096 samples either
// side of its loudest sample: all of an onset that the stretcher spreads
// over its frames (a window of 1024 samples and their overlap), and nothing
// of the next pass's, a loop length later.
double onsetEnergy(const std::vector<float>& interleaved)
{
    std::size_t peak = 0;
    for (std::size_t k = 0; k < interleaved.size() / 2; ++k)
        if (std::fabs(interleaved[2 * k]) > std::fabs(interleaved[2 * peak]))
            peak = k;
    const std::size_t span = 4096;
    const std::size_t to = std::min(interleaved.size() / 2, peak + span);
    double sum = 0.0;
    for (std::size_t k = peak > span ? peak - span : 0; k < to; ++k)
        sum += static_cast<double>(interleaved[2 * k]) * interleaved[2 * k];
    return sum;
}

// An onset at the loop start (where a transcriber puts it: on a beat), and
// one at a seek's target, sounds at its level played straight. The wrap's
// cross-fade is over by the loop start, which the stretcher takes in as in
// straight play; a seek's new material fades in over its first fadeLength
// samples, which takes up to 2 dB off a burst of 1.5 ms at its first
// sample. The project is silent but for such a burst, so that what fades
// out is silence and the burst alone is measured; each way to it runs the
// stretcher steadily over three blocks of silence first. Played straight,
// the burst's level depends on where the stretcher's frames fall on it, by
// up to 3.5 dB (at 0.8, whose frames repeat every fourth hop of 192
// samples), so it is played from twelve places 64 samples apart. The wrap
// keeps the frames where straight play from the same distance puts them
// and is held to 1 dB of that; a seek's refill lays its frames out afresh
// and is held to the straight levels' range, give or take 1 dB, as twelve
// places sample it coarsely (at rate 1, where there are no frames, to 2 dB
// of the straight level).
TEST_F(AudioCallback, AnOnsetAtTheLoopStartOrASeekTargetSoundsWhole)
{
    const std::int64_t onset = 44100 * 2, burst = 64;
    const std::string path = dir.file("burst.wav");
    writeWav(path, 1, 44100, 44100 * 4, [&](int, std::int64_t f) -> std::int16_t {
        const double t = static_cast<double>(f - onset) / 44100.0;
        return f >= onset && f < onset + burst ? static_cast<std::int16_t>(20000 * std::sin(2 * M_PI * 2500.0 * t))
                                               : 0;
    });
    ProjectTrack* track = project->importAudio(path);
    track->getAudioDataTrack()->setPan(0.0f);
    track->getAudioDataTrack()->setVolume(1.0f);
    const auto decibels = [](double energyRatio) { return 10 * std::log10(energyRatio); };
    const std::uint32_t start = onset, end = onset + 20000;
    for (float rate : {0.5f, 0.8f, 1.0f, 1.25f, 1.5f}) {
        SCOPED_TRACE(testing::Message() << "rate " << rate);
        state.rate.store(rate);
        const int n = PlaybackRate::projectSamples(frames, rate);

        state.loop.store(0);
        double aligned = 0.0, quietest = 0.0, loudest = 0.0;
        for (int from = 0; from < (rate == 1.0f ? 1 : 768); from += 64) {
            seek(onset - 3 * n - from);
            const double energy = onsetEnergy(play(8));
            if (from == 0)
                aligned = quietest = loudest = energy;
            quietest = std::min(quietest, energy);
            loudest = std::max(loudest, energy);
        }
        ASSERT_GT(quietest, 0.0);

        state.loop.store(PlaybackState::packLoop(start, end));
        seek(end - 3 * n);
        EXPECT_NEAR(decibels(onsetEnergy(play(8)) / aligned), 0.0, 1.0) << "at the loop start";

        state.loop.store(0);
        seek(onset + 10000);
        play(3);
        seek(onset);
        const double sought = onsetEnergy(play(8));
        const double margin = rate == 1.0f ? 2.0 : 1.0;
        EXPECT_GT(decibels(sought / quietest), -margin) << "at a seek's target";
        EXPECT_LT(decibels(sought / loudest), margin) << "at a seek's target";
    }
}

// The block that takes a seek, and the block that wraps the loop, stretch no
// more than a normal block: the seek's new place was prepared beforehand,
// off the callback, and the wrap only splices the stretcher's input. Work is
// counted in Fourier transforms; the normal blocks' most is the bound.
TEST_F(AudioCallback, SeekAndWrapBlocksStretchNoMoreThanANormalBlock)
{
    addTrack(12000);
    for (float rate : {0.5f, 0.8f, 1.25f, 1.5f}) {
        SCOPED_TRACE(rate);
        state.rate.store(rate);
        state.loop.store(0);
        seek(44100);
        unsigned long most = 0;
        for (int i = 0; i < 12; ++i) {
            const unsigned long before = state.stretcher->transformCount();
            run();
            if (i > 0)
                most = std::max(most, state.stretcher->transformCount() - before);
        }
        ASSERT_GT(most, 0u);
        for (int i = 0; i < 6; ++i) {
            seek(44100 * (2 + i % 3));   // prepared here, on the "GUI" side
            const TimeStretcher* taking = state.spare.get();
            const unsigned long before = taking->transformCount();
            run();
            ASSERT_EQ(state.stretcher.get(), taking);
            EXPECT_LE(taking->transformCount() - before, most) << "seek " << i;
        }
        const std::uint32_t at = state.samplePosition.load();
        state.loop.store(PlaybackState::packLoop(at - 6000, at + 1000));
        for (int i = 0; i < 12; ++i) {
            const unsigned long before = state.stretcher->transformCount();
            run();
            EXPECT_LE(state.stretcher->transformCount() - before, most) << "block " << i;
        }
        EXPECT_GE(state.callback.mixing.wraps, 3u);
    }
}

// At rate 1 after a stretch the bypass holds nothing, though its rings keep
// the last stretch's backlog: the clock offset counts no held samples
// (counted, they would put the MIDI a quarter of a second late).
TEST_F(AudioCallback, TheBypassHoldsNothingForTheClock)
{
    addTrack(16384);
    state.rate.store(0.8f);
    for (int i = 0; i < 6; ++i)
        run();
    state.rate.store(1.0f);
    for (int i = 0; i < 25; ++i)
        run();
    ASSERT_GT(state.stretcher->getOutputBacklog(), 0);
    state.clockCount.store(3.0);
    run();
    EXPECT_DOUBLE_EQ(state.clockOffset.load(), 3.0 - state.samplePosition.load() / 44100.0);
}

TEST_F(AudioCallback, TakesOverAPendingSeekAtTheBlockStart)
{
    run();
    state.requestSeek(1, 44100 * 3, false);
    EXPECT_EQ(state.position(), 44100u * 3);
    run();
    EXPECT_EQ(state.samplePosition.load(), 44100u * 3 + 4096);
    EXPECT_EQ(state.pendingSeek.load(), -1);
}

// The pitch is cleared at every second unvoiced block since the last
// clearing: voiced, unvoiced, voiced keeps the estimate, and a voiced block
// does not wind the countdown back, so one more unvoiced block clears it.
// With detection off the pitch stays; an output-only stream has no input.
TEST_F(AudioCallback, LivePitchAndItsUnvoicedCountdown)
{
    const std::vector<float> tone = stretchtest::sine(441.0, 0, frames);
    std::vector<float> noise(frames);
    unsigned seed = 7;
    for (float& v : noise) {
        seed = seed * 1103515245u + 12345u;
        v = static_cast<float>((seed >> 8) & 0xffff) / 65536.0f - 0.5f;
    }
    run(tone.data());
    EXPECT_NEAR(state.pitch.load(), 441.0f, 0.5f);
    run(noise.data());
    EXPECT_NEAR(state.pitch.load(), 441.0f, 0.5f);
    run(tone.data());
    EXPECT_NEAR(state.pitch.load(), 441.0f, 0.5f);
    run(noise.data());
    EXPECT_EQ(state.pitch.load(), 0.0f);

    run(tone.data());
    run(noise.data());
    run(noise.data());
    EXPECT_EQ(state.pitch.load(), 0.0f);

    run(tone.data());
    state.pitchDetection.store(false);
    run(noise.data());
    run(noise.data());
    EXPECT_NEAR(state.pitch.load(), 441.0f, 0.5f);
    state.pitchDetection.store(true);
    run(nullptr);
    run(nullptr);
    EXPECT_NEAR(state.pitch.load(), 441.0f, 0.5f);
}

// No allocation on the audio thread at any rate of the range, with the live
// pitch on, and with the model busy.
TEST_F(AudioCallback, AllocatesNothing)
{
    addTrack(12000);
    addTrack(-8000);
    const std::vector<float> tone = stretchtest::sine(330.0, 0, frames);
    run(tone.data());   // let lazy library set-up (math tables, locale) happen outside the count
    allocationcount::reset();
    allocationcount::setCounting(true);
    for (float rate : {1.0f, 0.5f, 0.75f, 1.25f, 1.5f, 1.0f})
        for (int i = 0; i < 12; ++i) {
            state.rate.store(rate);
            if (i % 5 == 4) {
                // A seek prepared on this side swaps the stretchers.
                allocationcount::setCounting(false);
                seek(44100 * (i % 3));
                allocationcount::setCounting(true);
            }
            if (i % 7 == 6)
                state.pendingSeek.store(44100 * (i % 3));   // unprepared: the stretcher restarts
            // The loop wraps every other block.
            state.loop.store(i == 0 ? 0 : PlaybackState::packLoop(state.samplePosition.load() - 2000,
                                                                  state.samplePosition.load() + 3000));
            run(tone.data());
        }
    allocationcount::setCounting(false);
    EXPECT_EQ(allocationcount::count(), 0);

    std::atomic<bool> held{false}, release{false};
    std::thread gui([&] {
        std::lock_guard<std::mutex> lock(project->mixLock);
        held = true;
        while (!release)
            std::this_thread::yield();
    });
    while (!held)
        std::this_thread::yield();
    allocationcount::setCounting(true);
    run(tone.data());
    allocationcount::setCounting(false);
    release = true;
    gui.join();
    EXPECT_EQ(allocationcount::count(), 0);
}

} // namespace
