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
// Where the audio is, as the scheduler learns it: from the audio itself.
// Every seek starts a count of the project samples mixed from its origin
// (the place the mixing began, its lead-in included). The callback reports
// after every block, through a sequence lock it never waits on, what it
// mixed since its seek: the origin, the count, and the loop wraps it made,
// each with its count and the bounds it used (Timeline). The count runs on
// straight through wraps, and a loop changed later does not alter what was
// mixed: the scheduler keeps its clock on that count and reads the project
// position from the wraps the audio really made. Beside
// it the callback writes clockOffset (the clock's count less the audible
// count), tagged with the clock epoch it read before it read the clock (so the
// scheduler can tell offsets taken against a clock it has since reset), and
// audioOrigin, stamped with the stream time; each seek carries a ticket, which
// the callback hands back in reportedSeek once the block that took the seek
// has written all of them.
//
// A seek costs the callback no more than a normal block: requestSeek fills
// the spare stretcher from the new place on the GUI thread and hands it over
// with the seek; the block that takes the seek swaps it in (two pointers)
// and hands the old one back through spareHandedOver. The loop is the
// callback's own: it wraps its mix at the loop's end sample, inside the
// block, and reports each wrap for the scheduler. The loop start sounds
// whole from its first sample, as it does in straight play: over the last
// wrapFadeLength samples before the end, the loop's end fades out as what
// precedes the loop start (the pre-roll) fades in, so that at the wrap the
// mix is already the loop start's own run-up.

#include "playback/TimeStretcher.h"

#include <array>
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
    // Seconds of the seek's count: the scheduler clock minus the audible
    // audio, written by the callback after every block and nudged by the
    // scheduler.
    std::atomic<double> clockOffset{0.0};
    // The scheduler raises clockEpoch whenever it sets the clock to the audio
    // at once; offsetEpoch is the epoch clockOffset was taken in.
    std::atomic<std::uint32_t> clockEpoch{0};
    std::atomic<std::uint32_t> offsetEpoch{0};
    // Seconds of the seek's count: the audible count of the last block (mixed,
    // less what the stretcher holds) carried back at that block's rate to
    // stream time 0. At stream time s the audio one output latency L behind
    // the block sounds: audioOrigin + (s - L) x rate, whenever the callback
    // ran.
    std::atomic<double> audioOrigin{0.0};
    // Seconds of the seek's count: the scheduler clock, as the callback
    // compares it with the audio.
    std::atomic<double> clockCount{0.0};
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

    // The loop the callback wraps at, in project samples: start in the high
    // half, end in the low half; 0 when off (packLoop).
    std::atomic<std::uint64_t> loop{0};

    // One loop wrap of a run of mixing: after at samples mixed since the
    // seek's origin, the mixing went on from start, having reached end.
    struct Wrap {
        std::int64_t at = 0;
        std::uint32_t start = 0;
        std::uint32_t end = 0;
    };
    // Wraps in a row at the same bounds: the run's first is wrap number
    // first, after at samples mixed, and each of the others comes one loop
    // (end - start) after the one before. Between two wraps the mixing runs
    // from the first's start to the second's end, so a loop of any length
    // keeps its wraps in one entry for as long as it is not changed.
    struct WrapRun {
        std::uint64_t first = 0;
        std::int64_t at = 0;
        std::uint32_t start = 0;
        std::uint32_t end = 0;
    };
    // The runs a timeline keeps: the scheduler needs those of the last output
    // latency and block, which only a loop changed at nearly every block
    // outruns; the wraps of older runs repeat the oldest kept.
    static constexpr int wrapHistory = 16;
    // What a run of mixing did since its seek, as the callback reports it.
    struct Timeline {
        std::uint32_t ticket = 0;
        std::int64_t origin = 0;   // project sample the mixing began at
        std::int64_t mixed = 0;    // samples mixed since
        // Wraps made since, and the runs they make; run r is
        // history[r % wrapHistory]. A one-sample loop takes 13 million years
        // to count past 64 bits.
        std::uint64_t wraps = 0;
        std::uint64_t runs = 0;
        std::array<WrapRun, wrapHistory> history{};
        // Counts the wrap made after at samples mixed.
        void addWrap(std::int64_t at, std::uint32_t start, std::uint32_t end);
        // Wrap number k (below wraps); one of a run no longer kept is taken
        // as the oldest kept run's.
        Wrap wrap(std::uint64_t k) const;
        // The last wrap made after at most at samples; false when none was.
        bool lastWrap(double at, Wrap& wrap) const;
        // The project position (seconds) of the sample mixed after count
        // samples (seconds of the count) since the origin.
        double positionAt(double count, double sampleRate) const;
    };
    // Mix buffers of the largest block the rate range asks for.
    std::vector<float> scratchLeft, scratchRight;
    std::unique_ptr<TimeStretcher> stretcher;
    // The stretcher a seek hands over, filled from its new place. The GUI
    // thread owns it while spareHandedOver is false; the callback swaps it
    // with stretcher in the block that takes the seek and then clears it.
    std::unique_ptr<TimeStretcher> spare;
    std::atomic<bool> spareHandedOver{false};
    // False for the first block of a stream: nothing sounded before it that
    // could fade out.
    std::atomic<bool> fadeAtSeek{true};

    // A seek to the project sample position with this ticket (GUI thread).
    // With prepare (a stream runs, or is about to) the spare stretcher is
    // filled from there first, on this thread; a stream's first block passes
    // fadeOut false. Takes back a seek the callback has not taken yet.
    // Returns the seek's origin: the project sample its count starts at.
    std::int64_t requestSeek(std::uint32_t ticket, std::uint32_t position, bool prepare, bool fadeOut = true);

    // The callback's latest report (GUI thread); false while the callback
    // rewrites it, which a second try outlasts.
    bool readTimeline(Timeline& timeline) const;
    // Writes the report (audio thread): never waits.
    void publishTimeline(const Timeline& timeline);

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

    static std::uint64_t packLoop(std::uint32_t start, std::uint32_t end)
    {
        return static_cast<std::uint64_t>(start) << 32 | end;
    }
    static std::uint32_t loopStart(std::uint64_t packed) { return static_cast<std::uint32_t>(packed >> 32); }
    static std::uint32_t loopEnd(std::uint64_t packed) { return static_cast<std::uint32_t>(packed); }

    // n samples from project sample at into left and right (cleared first);
    // silence before the project's start. The audio thread's mix try-locks
    // the model (silence while it is busy); the GUI thread, the only one that
    // changes the model, reads it without the lock, so that it never takes
    // the lock from under the callback.
    void mix(std::int64_t at, int n, float* left, float* right, bool audioThread = true);

    // The cross-fade into a wrap: over this many samples before the loop
    // end, the end fades out and the pre-roll fades in (raised cosines whose
    // gains sum to one), so that material that runs on in phase across the
    // wrap passes unchanged. 2.9 ms: at any other phase the mix turns over
    // slowly enough that a sustained tone steps hardly further than in
    // steady play, and that the stretcher, which hears a fast turn of phase
    // in its input as a change of pitch, plays it smoothly (over 32 samples,
    // its output would step up to 4.3 times as far as a 220 Hz tone's own
    // steps at half speed).
    static constexpr int wrapFadeLength = 128;
    // Where a run of mixing stands: what it mixed since its seek (the
    // timeline, ticket aside), and the loop whose wrap's cross-fade has
    // begun (packLoop; 0 when none), with the sample it began at.
    struct LoopCursor {
        Timeline mixing;
        std::uint64_t fadingLoop = 0;
        std::int64_t fadeFrom = 0;
    };
    // Mixes n samples from position, wrapping at the loop's end sample as
    // often as the block reaches it; preRollLeft and preRollRight hold
    // wrapFadeLength samples. Returns the position after the block.
    std::int64_t mixLooped(std::int64_t position, int n, float* left, float* right, LoopCursor& cursor,
                           float* preRollLeft, float* preRollRight, bool audioThread);

    // The callback's (audio thread only): its cursor, and the ticket of the
    // seek it took last.
    LoopCursor callback;
    std::uint32_t callbackTicket = 0;
    // The preparation's cursor, which the callback takes over with the spare.
    LoopCursor prepared;
    // The callback's: what sounded before a seek, and a wrap's pre-roll.
    std::vector<float> fadeLeft, fadeRight;

private:
    // Mix and cross-fade buffers of the GUI thread's preparation.
    std::vector<float> prepareLeft, prepareRight, preparePreRollLeft, preparePreRollRight;
    std::uint32_t seekTarget = 0;   // GUI thread: the position of the pending seek

    // The report: a sequence number, odd while the callback writes.
    std::atomic<std::uint32_t> reportSequence{0};
    std::atomic<std::uint32_t> reportTicket{0};
    std::atomic<std::int64_t> reportOrigin{0};
    std::atomic<std::int64_t> reportMixed{0};
    std::atomic<std::uint64_t> reportWraps{0};
    std::atomic<std::uint64_t> reportRuns{0};
    std::array<std::atomic<std::uint64_t>, wrapHistory> reportRunFirst{};
    std::array<std::atomic<std::int64_t>, wrapHistory> reportRunAt{};
    std::array<std::atomic<std::uint64_t>, wrapHistory> reportRunBounds{};
};
