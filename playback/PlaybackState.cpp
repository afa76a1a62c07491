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

void PlaybackState::Timeline::addWrap(std::int64_t at, std::uint32_t start, std::uint32_t end)
{
    if (runs > 0) {
        const WrapRun& last = history[static_cast<std::size_t>((runs - 1) % wrapHistory)];
        if (last.start == start && last.end == end) {
            ++wraps;
            return;
        }
    }
    history[static_cast<std::size_t>(runs % wrapHistory)] = {wraps, at, start, end};
    ++runs;
    ++wraps;
}

// Run r holds the wraps from its first to the next run's first. Wraps older
// than the oldest run kept (more runs came than are kept) are taken as that
// run's, a loop that short as far back as they go.
PlaybackState::Wrap PlaybackState::Timeline::wrap(std::uint64_t k) const
{
    const std::uint64_t oldest = runs - std::min<std::uint64_t>(runs, wrapHistory);
    for (std::uint64_t r = runs; r > oldest; --r) {
        const WrapRun& run = history[static_cast<std::size_t>((r - 1) % wrapHistory)];
        if (run.first <= k || r - 1 == oldest) {
            const std::int64_t length = static_cast<std::int64_t>(run.end) - run.start;
            const std::int64_t passes = run.first <= k ? static_cast<std::int64_t>(k - run.first)
                                                       : -static_cast<std::int64_t>(run.first - k);
            return {run.at + passes * length, run.start, run.end};
        }
    }
    return {};
}

bool PlaybackState::Timeline::lastWrap(double at, Wrap& wrap) const
{
    const std::uint64_t oldest = runs - std::min<std::uint64_t>(runs, wrapHistory);
    for (std::uint64_t r = runs; r > oldest; --r) {
        const WrapRun& run = history[static_cast<std::size_t>((r - 1) % wrapHistory)];
        const double length = static_cast<double>(run.end) - run.start;
        const double since = at - static_cast<double>(run.at);
        std::uint64_t k;
        if (since >= 0.0) {
            const std::uint64_t next = r == runs ? wraps : history[static_cast<std::size_t>(r % wrapHistory)].first;
            const double passes = std::floor(since / length);
            k = passes < static_cast<double>(next - run.first - 1) ? run.first + static_cast<std::uint64_t>(passes)
                                                                    : next - 1;
        } else if (r - 1 == oldest && run.first > 0) {
            const double back = std::ceil(-since / length);
            if (back > static_cast<double>(run.first))
                return false;
            k = run.first - static_cast<std::uint64_t>(back);
        } else {
            continue;
        }
        wrap = this->wrap(k);
        return true;
    }
    return false;
}

double PlaybackState::Timeline::positionAt(double count, double sampleRate) const
{
    const double at = count * sampleRate;
    Wrap last;
    if (lastWrap(at, last))
        return (last.start + (at - static_cast<double>(last.at))) / sampleRate;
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
    reportRuns.store(timeline.runs, std::memory_order_relaxed);
    for (std::size_t k = 0; k < wrapHistory; ++k) {
        const WrapRun& run = timeline.history[k];
        reportRunFirst[k].store(run.first, std::memory_order_relaxed);
        reportRunAt[k].store(run.at, std::memory_order_relaxed);
        reportRunBounds[k].store(packLoop(run.start, run.end), std::memory_order_relaxed);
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
        timeline.runs = reportRuns.load(std::memory_order_relaxed);
        for (std::size_t k = 0; k < wrapHistory; ++k) {
            WrapRun& run = timeline.history[k];
            run.first = reportRunFirst[k].load(std::memory_order_relaxed);
            run.at = reportRunAt[k].load(std::memory_order_relaxed);
            const std::uint64_t bounds = reportRunBounds[k].load(std::memory_order_relaxed);
            run.start = loopStart(bounds);
            run.end = loopEnd(bounds);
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
    const std::uint64_t current = loop.load();
    const int fade = wrapFadeLength;
    int done = 0;
    while (done < n) {
        // Once its cross-fade has begun, the wrap is made at the loop it
        // began with, whatever the loop is now: the pre-roll, half faded in,
        // must not stop short. After that wrap the block goes on in the loop
        // as it is now.
        const std::uint64_t range = cursor.fadingLoop != 0 ? cursor.fadingLoop : current;
        const std::int64_t start = loopStart(range);
        const std::int64_t end = loopEnd(range);
        const bool looping = end > start;
        // A loop shorter than the fade would cross-fade with itself.
        const bool fades = end - start >= fade;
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
            cursor.mixing.addWrap(cursor.mixing.mixed + done, static_cast<std::uint32_t>(start),
                                  static_cast<std::uint32_t>(end));
            cursor.fadingLoop = 0;
        }
    }
    cursor.mixing.mixed += n;
    return position;
}
