// The real audio callback on a thread of its own, block after block as the
// device's thread runs it, while this thread (the GUI thread) seeks, sets and
// clears loops, changes the rate, pauses and plays, ticks the scheduler and
// changes the model under its lock. Under ThreadSanitizer this shows that
// what the two threads share (the seek's spare stretcher, the loop, the
// clocks, the model's try-lock) is handed over without a data race; in every
// build, that the callback allocates nothing and the engine plays on.
//
// While the operations run, the test's own bookkeeping between the threads
// orders nothing (relaxed atomics), so every ordering TSan sees comes from
// the engine; only holding the stream for the last checks synchronises.

#include "model/AudioDataTrack.h"
#include "model/Project.h"
#include "model/tests/AudioTestFiles.h"
#include "model/tests/FakeViews.h"
#include "playback/MidiPort.h"
#include "playback/PlaybackState.h"
#include "playback/Sequencer.h"
#include "testsupport/CapturingLog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "playback/tests/CountingAllocator.h"

using namespace audiotest;

namespace {

constexpr unsigned long frames = PlaybackState::blockSize;
constexpr double sampleRate = 44100.0;
constexpr double projectSeconds = 10.0;

// A sequencer whose stream is a thread calling the audio callback block after
// block, with no device behind it. The stream clock moves on by one block per
// block. The thread can be held, so that a check sees exactly which blocks
// ran.
class ThreadedSequencer : public Sequencer {
public:
    ThreadedSequencer() : Sequencer(nullptr), input_(frames), output_(2 * frames)
    {
        // A steady 440 Hz at the input, so the live pitch runs its estimate.
        for (unsigned long k = 0; k < frames; ++k)
            input_[k] = 0.3f * static_cast<float>(std::sin(2 * M_PI * 440.0 * k / sampleRate));
    }
    // The stream thread reaches into the engine: it ends before the engine.
    ~ThreadedSequencer() override { closeStream(); }

    long blocks() const { return blocks_.load(std::memory_order_relaxed); }
    bool streamRuns() const { return thread_.joinable(); }

    // Waits until the stream has made count blocks in all; false when no
    // stream runs. The callback never waits, so only a broken engine keeps
    // this waiting.
    bool awaitBlocks(long count) const
    {
        while (blocks() < count) {
            if (!streamRuns())
                return false;
            std::this_thread::yield();
        }
        return true;
    }
    // Stops the running stream's blocks and waits until it stands still.
    void hold()
    {
        limit_.store(0, std::memory_order_release);
        while (standing_.load(std::memory_order_acquire) < 0)
            std::this_thread::yield();
    }
    // Lets the held stream make count more blocks and waits for them.
    void runHeld(long count)
    {
        const long target = standing_.load(std::memory_order_relaxed) + count;
        limit_.store(target, std::memory_order_release);
        while (standing_.load(std::memory_order_acquire) != target)
            std::this_thread::yield();
    }

protected:
    double streamTime() override { return clock_.load(std::memory_order_relaxed); }
    bool openStream() override
    {
        setOutputLatency(0.05);
        stopping_.store(false, std::memory_order_relaxed);
        PlaybackState& state = playbackState();
        thread_ = std::thread([this, &state] { run(state); });
        return true;
    }
    void closeStream() override
    {
        if (!thread_.joinable())
            return;
        stopping_.store(true, std::memory_order_relaxed);
        thread_.join();
    }
    void sweepPause() override {}

private:
    void run(PlaybackState& state)
    {
        while (!stopping_.load(std::memory_order_relaxed)) {
            const long done = blocks_.load(std::memory_order_relaxed);
            if (done < limit_.load(std::memory_order_acquire)) {
                allocationcount::setCounting(true);
                Sequencer::audioCallback(input_.data(), output_.data(), frames, state,
                                         clock_.load(std::memory_order_relaxed));
                allocationcount::setCounting(false);
                clock_.store(clock_.load(std::memory_order_relaxed) + frames / sampleRate,
                             std::memory_order_relaxed);
                blocks_.store(done + 1, std::memory_order_relaxed);
            } else {
                standing_.store(done, std::memory_order_release);
            }
            std::this_thread::yield();
        }
    }

    std::vector<float> input_, output_;
    std::thread thread_;
    std::atomic<bool> stopping_{false};
    std::atomic<double> clock_{0.0};
    std::atomic<long> blocks_{0};
    std::atomic<long> limit_{std::numeric_limits<long>::max()};
    // The blocks made when the held stream last stood still; -1 before.
    std::atomic<long> standing_{-1};
};

class PlaybackThreads : public ::testing::Test {
protected:
    PlaybackThreads()
    {
        // PortAudio's JACK host connects to the server it finds at start-up
        // and keeps its client; this test opens no device, so it asks for a
        // server that does not exist.
        setenv("JACK_NO_START_SERVER", "1", 1);
        setenv("JACK_DEFAULT_SERVER", "korbelt-playback-thread-test-none", 1);

        host.projectDir = dir.path();
        project = std::make_unique<Project>();
        project->addRulerTrack();
        const std::string path = dir.file("tone.wav");
        writeWav(path, 1, 44100, static_cast<std::int64_t>(44100 * projectSeconds), [](int, std::int64_t f) {
            return static_cast<std::int16_t>(12000 * std::sin(2 * M_PI * 330.0 * f / sampleRate));
        });
        track = project->importAudio(path)->getAudioDataTrack();
        sequencer = std::make_unique<ThreadedSequencer>();
        sequencer->setProject(project.get());
    }

    CapturingLog log;   // the engine's device messages stay out of the output
    TempDir dir;
    FakeHost host;
    std::unique_ptr<Project> project;
    AudioDataTrack* track = nullptr;
    std::unique_ptr<ThreadedSequencer> sequencer;
};

TEST_F(PlaybackThreads, TheTransportAndTheModelChangeWhileTheCallbackPlays)
{
    ThreadedSequencer& s = *sequencer;
    PlaybackState& state = s.playbackState();
    std::mt19937 random(20261215);
    const auto uniform = [&random](double from, double to) {
        return std::uniform_real_distribution<double>(from, to)(random);
    };
    const auto audioSeconds = [&state] { return state.samplePosition.load() / sampleRate; };

    allocationcount::reset();
    s.play();
    ASSERT_TRUE(s.streamRuns());
    long seeks = 0, loops = 0, pauses = 0, busyBlocks = 0;
    for (int op = 0; op < 400; ++op) {
        const int kind = static_cast<int>(random() % 40);
        if (kind < 12) {
            s.tick();
        } else if (kind < 16) {
            s.seek(uniform(0.0, projectSeconds - 0.5));
            ++seeks;
        } else if (kind < 18) {
            // A loop that ends just ahead of the audio: the next block wraps.
            const double at = audioSeconds();
            s.setLoop(std::max(0.0, at - uniform(0.01, 2.0)), at + uniform(0.001, 0.05));
            ++loops;
        } else if (kind < 19) {
            // The same ahead of the scheduler's clock, which trails the audio.
            const double at = s.getTime();
            s.setLoop(std::max(0.0, at - uniform(0.001, 1.0)), at + uniform(0.001, 0.1));
            ++loops;
        } else if (kind < 21) {
            // Anywhere, down to shorter than the cross-fade at a wrap.
            const double start = uniform(0.0, projectSeconds - 1.0);
            s.setLoop(start, start + (random() % 2 ? uniform(0.0002, 0.01) : uniform(0.1, 1.0)));
            ++loops;
        } else if (kind < 23) {
            s.clearLoop();
        } else if (kind < 25) {
            // Half the time the bypass at rate 1, else a stretch.
            s.setRate(random() % 2 ? 1.0 : uniform(0.5, 1.5));
        } else if (kind < 26) {
            if (s.streamRuns()) {
                s.pause();
                ++pauses;
            }
            s.play();
        } else if (kind < 28) {
            // The model busy for a whole block: the callback's try-lock fails
            // and the block is silent.
            std::lock_guard<std::mutex> lock(project->mixLock);
            ASSERT_TRUE(s.awaitBlocks(s.blocks() + 2));
            ++busyBlocks;
        } else if (kind < 30) {
            track->setVolume(static_cast<float>(uniform(0.2, 1.0)), false);
            track->setPan(static_cast<float>(uniform(-1.0, 1.0)), false);
        } else {
            // A block between the operations, so that seeks are taken as
            // well as taken back.
            ASSERT_TRUE(s.awaitBlocks(s.blocks() + 1));
        }
    }
    // Every kind ran, not just the cheap ones.
    EXPECT_GT(seeks, 0);
    EXPECT_GT(loops, 0);
    EXPECT_GT(pauses, 0);
    EXPECT_GT(busyBlocks, 0);

    // The engine still plays: a seek made while the stream is held lands in
    // the next block, and the blocks after it move on from there.
    s.clearLoop();
    s.setRate(1.0);
    if (!s.streamRuns())
        s.play();
    s.hold();
    const double target = audioSeconds() < 5.0 ? 7.0 : 2.0;
    s.seek(target);
    s.runHeld(1);
    EXPECT_EQ(state.pendingSeek.load(), -1);
    const std::uint32_t landed = state.samplePosition.load();
    EXPECT_GT(landed, target * sampleRate);
    EXPECT_LT(landed, (target + 1.0) * sampleRate);
    s.runHeld(4);
    EXPECT_EQ(state.samplePosition.load() - landed, 4 * frames);

    s.pause();
    EXPECT_EQ(allocationcount::count(), 0);
}

} // namespace
