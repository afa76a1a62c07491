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
//
// Where the audio is, as the scheduler learns it: after every block the
// callback writes clockOffset, tagged with the clock epoch it read before it
// read the clock (so the scheduler can tell offsets taken against a clock it
// has since reset), and audioOrigin, stamped with the stream time; each seek
// carries a ticket, which the callback hands back in reportedSeek once the
// block that took the seek has written both.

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
    // A sample position set by a seek, with the seek's ticket (packSeek),
    // taken over by the callback; -1 when none.
    std::atomic<std::int64_t> pendingSeek{-1};
    // The ticket of the last seek taken over, once its block has reported.
    std::atomic<std::uint32_t> reportedSeek{0};
    std::atomic<float> rate{1.0f};
    // Seconds: the scheduler clock minus the audible audio position, written
    // by the callback after every block and nudged by the scheduler.
    std::atomic<double> clockOffset{0.0};
    // The scheduler raises clockEpoch whenever it sets the clock to the audio
    // at once; offsetEpoch is the epoch clockOffset was taken in.
    std::atomic<std::uint32_t> clockEpoch{0};
    std::atomic<std::uint32_t> offsetEpoch{0};
    // Seconds: the audio position of the last block (mixed, less what the
    // stretcher holds) carried back at that block's rate to stream time 0.
    // At stream time s the audio one output latency L behind the block
    // sounds: audioOrigin + (s - L) x rate, whenever the callback ran.
    std::atomic<double> audioOrigin{0.0};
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

    // A pending seek: the ticket (31 bits) above the sample position.
    static std::int64_t packSeek(std::uint32_t ticket, std::uint32_t position)
    {
        return static_cast<std::int64_t>(ticket & 0x7fffffffu) << 32 | position;
    }
    static std::uint32_t seekPosition(std::int64_t packed) { return static_cast<std::uint32_t>(packed); }
    static std::uint32_t seekTicket(std::int64_t packed) { return static_cast<std::uint32_t>(packed >> 32); }
    // Adds to clockOffset without losing the callback's concurrent store.
    void nudgeClockOffset(double amount);
};
