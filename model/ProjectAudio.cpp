/*
 * Keeps owned audio in sets, so a segment or channel reached on several paths is freed once by the
 * destructor; forget empties them without freeing anything.
 */
#include "model/ProjectAudio.h"

#include "model/AudioDataTrack.h"
#include "model/AudioLibObject.h"
#include "model/AudioSegment.h"

ProjectAudio::~ProjectAudio()
{
    for (AudioSegment* segment : segments)
        delete segment;
    for (AudioLibObject* channel : channels)
        delete channel;
}

void ProjectAudio::keep(AudioLibObject* channel)
{
    if (channel)
        channels.insert(channel);
}

void ProjectAudio::keep(AudioSegment* segment)
{
    if (!segment)
        return;
    segments.insert(segment);
    // The segment's channel is kept with it, and a null store is skipped by the channel overload.
    keep(segment->getStore());
}

void ProjectAudio::keepAll(const AudioDataTrack& track)
{
    for (const AudioSegmentEntry& entry : track.getPlacements())
        keep(entry.segment);
}

void ProjectAudio::forget()
{
    segments.clear();
    channels.clear();
}
