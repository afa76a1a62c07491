// Project playback services: play position and cursors, mixing with solo and
// mute, solo switching, MIDI events and the playback sample rate.
//
// mixAudio is the only operation here that runs on the audio thread. It
// try-locks mixLock and adds nothing when the GUI thread holds it, and it
// allocates, logs and waits for nothing. mixAudioAhead is its body, which the
// GUI thread runs without the lock. Everything else runs on the GUI
// thread; the changes mixAudio can see are made under mixLock.

#include "model/Project.h"

#include "model/AudioDataTrack.h"
#include "model/MidiDataTrack.h"
#include "model/MidiEvent.h"
#include "model/MixLock.h"
#include "model/ProjectHost.h"
#include "model/ProjectTrack.h"

std::unique_lock<std::mutex> lockCurrentMix()
{
    if (Project* project = Project::getCurrent())
        return std::unique_lock<std::mutex>(project->mixLock);
    return std::unique_lock<std::mutex>();
}

void Project::setPlayPosition(double seconds, double pitch)
{
    if (seconds > length) {
        // The end of the project stops playback. The seek comes back here with
        // position 0 (and pitch -1), which also moves the cursors to 0.
        if (mainFrame) {
            mainFrame->seekSequencer(0.0);
            mainFrame->stopSequencer();
        }
        return;
    }
    // Both ends count: a bar exactly at the previous position counts again,
    // and a step backwards passes no bar.
    const bool passed = !getMeter(MeterLevel::Bars, playPosition, seconds).empty();
    playPosition = seconds;
    barPassed = passed;
    for (ProjectTrack* track : tracks)
        if (track->isShown())
            track->setPlayCursor(seconds, pitch);
}

double Project::getPlayPosition() const
{
    return playPosition;
}

bool Project::isBarPassed() const
{
    return barPassed;
}

void Project::setSampleRate(int rate)
{
    sampleRate = rate;
}

void Project::mixAudio(unsigned samplePosition, int frames, float* left, float* right)
{
    std::unique_lock<std::mutex> lock(mixLock, std::try_to_lock);
    if (!lock.owns_lock())
        return;   // the GUI thread is changing what we read: silence for this block
    mixAudioAhead(samplePosition, frames, left, right);
}

void Project::mixAudioAhead(unsigned samplePosition, int frames, float* left, float* right)
{
    for (AudioDataTrack* data : mixTracks) {
        if (soloActive) {
            // find, not operator[]: the lookup must add no entry (and allocate nothing).
            const auto entry = audioSolo.find(data);
            if (entry == audioSolo.end() || !entry->second)
                continue;
        }
        if (data->isMuted())
            continue;
        data->mix(samplePosition, frames, left, right);
    }
}

void Project::setSolo(ProjectTrack* track, bool on)
{
    if (!track)
        return;
    markChanged();
    switch (track->kind()) {
    case TrackKind::Midi:
        midiSolo[track->getMidiDataTrack()] = on;
        break;
    case TrackKind::Audio: {
        AudioDataTrack* data = track->getAudioDataTrack();
        // A missing entry's map node is made before taking the lock, so the
        // audio thread never waits on an allocation.
        std::map<AudioDataTrack*, bool> fresh;
        if (audioSolo.find(data) == audioSolo.end())
            fresh.emplace(data, on);
        std::lock_guard<std::mutex> lock(mixLock);
        if (fresh.empty())
            audioSolo[data] = on;
        else
            audioSolo.insert(fresh.extract(fresh.begin()));
        break;
    }
    case TrackKind::Ruler:
        return;   // rulers have no solo button
    }
    std::lock_guard<std::mutex> lock(mixLock);
    soloCount += on ? 1 : -1;
    soloActive = soloCount > 0;
}

std::vector<MidiEvent> Project::getMidiEvents(double start, double duration)
{
    std::vector<MidiEvent> events;
    for (MidiDataTrack* data : midiDataTracks) {
        if (soloActive) {
            const auto entry = midiSolo.find(data);
            if (entry == midiSolo.end() || !entry->second)
                continue;
        }
        const std::vector<MidiEvent> trackEvents = data->getEvents(start, duration);
        events.insert(events.end(), trackEvents.begin(), trackEvents.end());
    }
    return events;
}

void Project::markMidiProgramsUnsent()
{
    for (MidiDataTrack* data : midiDataTracks)
        data->markProgramUnsent();
}
