#pragma once
// What the sequencer shares with its audio callback: one record per
// Sequencer, handed to the stream as the callback's user data.
//
// Threads: the GUI thread (transport, scheduler) and the audio callback both
// use it. Every field either thread writes while the other may read is an
// atomic; the callback never locks and never waits. A seek does not write
// samplePosition under the callback's feet: it leaves the new position in
// pendingSeek, which the callback takes over at the start of its next block
// (or the stream start takes over, when no stream runs). The scratch buffers
// and the stretcher belong to the callback while a stream is open; the GUI
// thread touches them only while no stream is open.

#include "playback/TimeStretcher.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class Project;

struct PlaybackState {
    static constexpr int blockSize = 4096;

    PlaybackState();

    // Project sample index of the next block the callback mixes.
    std::atomic<std::uint32_t> samplePosition{0};
    // A sample position set by a seek, taken over by the callback; -1 when none.
    std::atomic<std::int64_t> pendingSeek{-1};
    std::atomic<float> rate{1.0f};
    // Seconds: the scheduler clock minus the audible audio position, written
    // by the callback after every block and nudged by the scheduler.
    std::atomic<double> clockOffset{0.0};
    // Seconds: the scheduler clock, which is the play position.
    std::atomic<double> time{0.0};
    double previousTime = 0.0;   // GUI thread only
    std::atomic<float> yinThreshold{0.5f};
    std::uint32_t sampleRate = 44100;
    std::atomic<Project*> project{nullptr};
    // Live input pitch in Hz, 0 when none.
    std::atomic<float> pitch{0.0f};
    int unvoicedCountdown = 2;   // audio thread only
    std::atomic<bool> pitchDetection{true};

    // Mix buffers of the largest block the rate range asks for.
    std::vector<float> scratchLeft, scratchRight;
    std::unique_ptr<TimeStretcher> stretcher;

    // The sample position a reader on the GUI thread should see: a pending
    // seek counts as done.
    std::uint32_t position() const;
    // Adds to clockOffset without losing the callback's concurrent store.
    void nudgeClockOffset(double amount);
};
