#include "playback/PlaybackState.h"

#include "model/Project.h"
#include "playback/PlaybackRate.h"

#include <algorithm>
#include <thread>

PlaybackState::PlaybackState()
    : scratchLeft(PlaybackRate::projectSamples(blockSize, PlaybackRate::maximum) + 1),
      scratchRight(scratchLeft.size()), stretcher(std::make_unique<TimeStretcher>(blockSize)),
      spare(std::make_unique<TimeStretcher>(blockSize)), fadeLeft(2 * TimeStretcher::fadeLength),
      fadeRight(2 * TimeStretcher::fadeLength), prepareLeft(scratchLeft.size()), prepareRight(scratchLeft.size()),
      prepareTailLeft(2 * TimeStretcher::fadeLength), prepareTailRight(2 * TimeStretcher::fadeLength)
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

void PlaybackState::requestSeek(std::uint32_t ticket, std::uint32_t position, bool prepare, bool fadeOut)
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
        if (spare->wantsRefill()) {
            // The lead-in plays before the seek's position: the loop, if the
            // seek is its start, does not wrap into it.
            mixFrom -= spare->leadIn(n);
            while (spare->wantsRefill()) {
                mixFrom = mixLooped(mixFrom, n, prepareLeft.data(), prepareRight.data(), prepared,
                                    prepareTailLeft.data(), prepareTailRight.data(), false);
                spare->refill(prepareLeft.data(), prepareRight.data(), n);
            }
        }
        spareHandedOver.store(true);
    }
    fadeAtSeek.store(fadeOut);
    seekTarget = position;
    pendingSeek.store(packSeek(ticket, static_cast<std::uint32_t>(std::max<std::int64_t>(mixFrom, 0))));
}

std::int64_t PlaybackState::mixLooped(std::int64_t position, int n, float* left, float* right, LoopCursor& cursor,
                                      float* tailLeft, float* tailRight, bool audioThread)
{
    const std::uint64_t range = loop.load();
    const std::int64_t start = loopStart(range);
    const std::int64_t end = loopEnd(range);
    const bool looping = end > start;
    const int fade = TimeStretcher::fadeLength;
    int done = 0;
    while (done < n) {
        int count = n - done;
        const bool wraps = looping && position < end && position + count >= end;
        if (wraps)
            count = static_cast<int>(end - position);
        mix(position, count, left + done, right + done, audioThread);
        if (cursor.tailLeft > 0) {
            const int m = std::min(cursor.tailLeft, count);
            mix(cursor.tailAt, m, tailLeft, tailRight, audioThread);
            TimeStretcher::addFadingOut(left + done, tailLeft, cursor.tailDone, m, cursor.shareLeft);
            TimeStretcher::addFadingOut(right + done, tailRight, cursor.tailDone, m, cursor.shareRight);
            cursor.tailAt += m;
            cursor.tailDone += m;
            cursor.tailLeft -= m;
        }
        done += count;
        position += count;
        if (wraps) {
            position = start;
            ++cursor.wraps;
            // A loop shorter than the fade would cross-fade with itself.
            cursor.tailAt = end;
            cursor.tailDone = 0;
            cursor.tailLeft = end - start >= fade ? fade : 0;
            if (cursor.tailLeft > 0) {
                // The share is taken over the whole fade, which the block
                // may not reach the end of.
                mix(end, fade, tailLeft, tailRight, audioThread);
                mix(start, fade, tailLeft + fade, tailRight + fade, audioThread);
                cursor.shareLeft = TimeStretcher::sharedPart(tailLeft + fade, tailLeft, fade);
                cursor.shareRight = TimeStretcher::sharedPart(tailRight + fade, tailRight, fade);
            }
        }
    }
    return position;
}
