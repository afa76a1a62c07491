// The audio callback, called directly as PortAudio's thread would: live
// pitch, mix, stretch, clocks and output, and that it allocates nothing.

#include "model/AudioDataTrack.h"
#include "model/Project.h"
#include "model/tests/AudioTestFiles.h"
#include "model/tests/FakeViews.h"
#include "playback/PlaybackState.h"
#include "playback/Sequencer.h"
#include "playback/tests/StretchSignals.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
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
        const std::string path = dir.file("t" + std::to_string(count++) + ".wav");
        writeWav(path, 1, 44100, length, [value](int, std::int64_t) { return value; });
        ProjectTrack* track = project->importAudio(path);
        track->getAudioDataTrack()->setPan(0.0f);
        track->getAudioDataTrack()->setVolume(1.0f);
    }

    void run(const float* input = nullptr) { Sequencer::audioCallback(input, output.data(), frames, state); }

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
    state.time.store(0.5);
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
    state.time.store(10.0);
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
        state.pendingSeek.store(44100);
        for (int i = 0; i < 8; ++i)
            run();
        const double tone = level(0, frames);
        ASSERT_GT(tone, 0.1);

        // Into the silence: after the fade, nothing.
        state.rate.store(c.after);
        state.pendingSeek.store(44100 * 7);
        run();
        EXPECT_LT(level(fade, frames), 1e-6);
        EXPECT_GT(level(0, fade / 4), 0.1 * tone);   // the old tone fades, it does not stop dead
        run();
        EXPECT_LT(level(0, frames), 1e-6);

        // Back into the tone: it sounds in the block that takes the seek,
        // from a window's worth of fading in on.
        state.pendingSeek.store(44100 * 2);
        run();
        const double first = level(TimeStretcher::windowSize, frames);
        for (int i = 0; i < 6; ++i)
            run();
        EXPECT_GT(first, 0.7 * level(0, frames));
    }
}

// At rate 1 after a stretch the bypass holds nothing, though its rings keep
// the last stretch's backlog: the clock offset counts no held samples (with
// them the MIDI drifted a quarter of a second late).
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
    state.time.store(3.0);
    run();
    EXPECT_DOUBLE_EQ(state.clockOffset.load(), 3.0 - state.samplePosition.load() / 44100.0);
}

TEST_F(AudioCallback, TakesOverAPendingSeekAtTheBlockStart)
{
    run();
    state.pendingSeek.store(44100 * 3);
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
            if (i % 5 == 4)
                state.pendingSeek.store(44100 * (i % 3));   // the stretcher restarts and refills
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
