#include "playback/PlaybackState.h"

#include "playback/PlaybackRate.h"

PlaybackState::PlaybackState()
    : scratchLeft(PlaybackRate::projectSamples(blockSize, PlaybackRate::maximum) + 1),
      scratchRight(scratchLeft.size()), stretcher(std::make_unique<TimeStretcher>(blockSize))
{
}

std::uint32_t PlaybackState::position() const
{
    const std::int64_t pending = pendingSeek.load();
    return pending >= 0 ? seekPosition(pending) : samplePosition.load();
}

void PlaybackState::nudgeClockOffset(double amount)
{
    double expected = clockOffset.load();
    while (!clockOffset.compare_exchange_weak(expected, expected + amount)) {
    }
}
