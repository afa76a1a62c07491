#include "playback/PlaybackState.h"

#include "model/Project.h"
#include "playback/PlaybackRate.h"

#include <algorithm>
#include <cmath>
#include <thread>

PlaybackState::PlaybackState()
    : scratchLeft(PlaybackRate::projectSamples(blockSize, PlaybackRate::maximum) + 1),
      scratchRight(scratchLeft.size()), stretcher(std::make_unique<TimeStretcher>(blockSize)),
      spare(std::make_unique<TimeStretcher>(blockSize)), fadeLeft(std::max(TimeStretcher::fadeLength, wrapFadeLength)),
      fadeRight(fadeLeft.size()),
      prepareLeft(scratchLeft.size()), prepareRight(scratchLeft.size()), preparePreRollLeft(wrapFadeLength),
      preparePreRollRight(wrapFadeLength)
{
}

std::uint32_t PlaybackState::position() const
{
    const std::int64_t pending = pendingSeek.load();
    return pending >= 0 ? seekTarget : samplePosition.load();
}

void PlaybackState::nudgeClockOffset(double amount)
{
    double expected = clockOffset.load();
    while (!clockOffset.compare_exchange_weak(expected, expected + amount)) {
    }
}

void PlaybackState::mix(std::int64_t at, int n, float* left, float* right, bool audioThread)
{
    std::fill(left, left + n, 0.0f);
    std::fill(right, right + n, 0.0f);
    const int skip = static_cast<int>(std::clamp<std::int64_t>(-at, 0, n));
    Project* model = project.load();
    if (!model || skip >= n)
        return;
    const auto from = static_cast<std::uint32_t>(at + skip);
    if (audioThread)
        model->mixAudio(from, n - skip, left + skip, right + skip);
    else
        model->mixAudioAhead(from, n - skip, left + skip, right + skip);
}

std::int64_t PlaybackState::requestSeek(std::uint32_t ticket, std::uint32_t position, bool prepare, bool fadeOut)
{
    // A seek the callback has not taken is taken back, and with it the spare
    // it carried. One it has taken is being finished by a running block,
    // which hands the spare back at its end: wait for that, never the other
    // way round.
    const std::int64_t untaken = pendingSeek.exchange(-1);
    if (spareHandedOver.load()) {
        if (untaken >= 0)
            spareHandedOver.store(false);
        while (spareHandedOver.load())
            std::this_thread::yield();
    }

    std::int64_t mixFrom = position;
    if (prepare) {
        const int n = std::clamp(PlaybackRate::projectSamples(blockSize, rate.load()), 0,
                                 static_cast<int>(prepareLeft.size()));
        spare->restart(n, false);
        prepared = LoopCursor();
        prepared.mixing.origin = position;
        if (spare->wantsRefill()) {
            // The lead-in plays before the seek's position: the loop, if the
            // seek is its start, does not wrap into it.
            mixFrom -= spare->leadIn(n);
            prepared.mixing.origin = mixFrom;
            while (spare->wantsRefill()) {
                mixFrom = mixLooped(mixFrom, n, prepareLeft.data(), prepareRight.data(), prepared,
                                    preparePreRollLeft.data(), preparePreRollRight.data(), false);
                spare->refill(prepareLeft.data(), prepareRight.data(), n);
            }
        }
        spareHandedOver.store(true);
    }
    fadeAtSeek.store(fadeOut);
    seekTarget = position;
    pendingSeek.store(packSeek(ticket, static_cast<std::uint32_t>(std::max<std::int64_t>(mixFrom, 0))));
    return prepare ? prepared.mixing.origin : position;
}

double PlaybackState::Timeline::positionAt(double count, double sampleRate) const
{
    const double at = count * sampleRate;
    const int kept = std::min(wraps, wrapHistory);
    for (int k = wraps - 1; k >= wraps - kept; --k) {
        const Wrap& wrap = history[static_cast<std::size_t>(k % wrapHistory)];
        if (wrap.at <= at)
            return (wrap.start + (at - static_cast<double>(wrap.at))) / sampleRate;
    }
    if (wraps > kept) {
        // Before the oldest wrap kept: a loop that short repeated as that one
        // did.
        const Wrap& wrap = history[static_cast<std::size_t>((wraps - kept) % wrapHistory)];
        const double length = static_cast<double>(wrap.end) - wrap.start;
        if (length > 0.0) {
            double into = std::fmod(at - static_cast<double>(wrap.at), length);
            if (into < 0.0)
                into += length;
            return (wrap.start + into) / sampleRate;
        }
    }
    return (static_cast<double>(origin) + at) / sampleRate;
}

// A sequence lock: the callback makes the number odd, writes, makes it even
// again; a reader that saw it odd, or changed, read a report half written.
// Every field is an atomic, so a torn read is only ever thrown away.
void PlaybackState::publishTimeline(const Timeline& timeline)
{
    const std::uint32_t sequence = reportSequence.load(std::memory_order_relaxed);
    reportSequence.store(sequence + 1, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    reportTicket.store(timeline.ticket, std::memory_order_relaxed);
    reportOrigin.store(timeline.origin, std::memory_order_relaxed);
    reportMixed.store(timeline.mixed, std::memory_order_relaxed);
    reportWraps.store(timeline.wraps, std::memory_order_relaxed);
    for (int k = 0; k < wrapHistory; ++k) {
        const Wrap& wrap = timeline.history[static_cast<std::size_t>(k)];
        reportWrapAt[static_cast<std::size_t>(k)].store(wrap.at, std::memory_order_relaxed);
        reportWrapBounds[static_cast<std::size_t>(k)].store(packLoop(wrap.start, wrap.end),
                                                            std::memory_order_relaxed);
    }
    reportSequence.store(sequence + 2, std::memory_order_release);
}

bool PlaybackState::readTimeline(Timeline& timeline) const
{
    // The callback writes for well under a microsecond per block.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const std::uint32_t before = reportSequence.load(std::memory_order_acquire);
        if (before & 1u) {
            std::this_thread::yield();
            continue;
        }
        timeline.ticket = reportTicket.load(std::memory_order_relaxed);
        timeline.origin = reportOrigin.load(std::memory_order_relaxed);
        timeline.mixed = reportMixed.load(std::memory_order_relaxed);
        timeline.wraps = reportWraps.load(std::memory_order_relaxed);
        for (int k = 0; k < wrapHistory; ++k) {
            Wrap& wrap = timeline.history[static_cast<std::size_t>(k)];
            wrap.at = reportWrapAt[static_cast<std::size_t>(k)].load(std::memory_order_relaxed);
            const std::uint64_t bounds = reportWrapBounds[static_cast<std::size_t>(k)].load(std::memory_order_relaxed);
            wrap.start = loopStart(bounds);
            wrap.end = loopEnd(bounds);
        }
        std::atomic_thread_fence(std::memory_order_acquire);
        if (reportSequence.load(std::memory_order_relaxed) == before)
            return true;
    }
    return false;
}

std::int64_t PlaybackState::mixLooped(std::int64_t position, int n, float* left, float* right, LoopCursor& cursor,
                                      float* preRollLeft, float* preRollRight, bool audioThread)
{
    // Once its cross-fade has begun, the wrap is made at the loop it began
    // with, whatever the loop is now: the pre-roll, half faded in, must not
    // stop short.
    const std::uint64_t range = cursor.fadingLoop != 0 ? cursor.fadingLoop : loop.load();
    const std::int64_t start = loopStart(range);
    const std::int64_t end = loopEnd(range);
    const bool looping = end > start;
    const int fade = wrapFadeLength;
    // A loop shorter than the fade would cross-fade with itself.
    const bool fades = end - start >= fade;
    int done = 0;
    while (done < n) {
        int count = n - done;
        const bool wraps = looping && position < end && position + count >= end;
        if (wraps)
            count = static_cast<int>(end - position);
        mix(position, count, left + done, right + done, audioThread);
        const std::int64_t from = std::max(position, end - fade);
        const std::int64_t to = std::min(position + count, end);
        if (looping && fades && from < to) {
            // A loop first met, or a seek landed, inside the fade: the fade
            // runs over what is left of it.
            if (cursor.fadingLoop == 0) {
                cursor.fadingLoop = range;
                cursor.fadeFrom = from;
            }
            const int m = static_cast<int>(to - from);
            const int length = static_cast<int>(end - cursor.fadeFrom);
            const int into = static_cast<int>(from - cursor.fadeFrom);
            float* l = left + done + (from - position);
            float* r = right + done + (from - position);
            mix(start - (end - from), m, preRollLeft, preRollRight, audioThread);
            TimeStretcher::crossFade(l, preRollLeft, l, into, m, length);
            TimeStretcher::crossFade(r, preRollRight, r, into, m, length);
        }
        done += count;
        position += count;
        if (wraps) {
            position = start;
            Timeline& mixing = cursor.mixing;
            mixing.history[static_cast<std::size_t>(mixing.wraps % wrapHistory)] = {
                mixing.mixed + done, static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(end)};
            ++mixing.wraps;
            cursor.fadingLoop = 0;
        }
    }
    cursor.mixing.mixed += n;
    return position;
}
