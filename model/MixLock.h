#pragma once
// GUI-thread changes that the audio callback can see (audio track lists, solo
// state, placements, samples, volume, pan, mute) are made while holding
// Project::mixLock; the callback only ever try-locks it.

#include <mutex>

// Holds Project::mixLock of the current project; holds nothing when there is
// no project (then no audio callback can mix). Keep it only for the change
// itself: allocate and log before or after, never while holding it.
std::unique_lock<std::mutex> lockCurrentMix();
