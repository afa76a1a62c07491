#pragma once
// The audio a project owns: every audio channel (AudioLibObject) it imported
// or loaded and every audio segment its audio data tracks place. Neither the
// segments nor the data tracks free them, and the track rows (whose editors
// delete the data tracks) are destroyed before the project, so the project
// gathers them while the rows still exist (Project::collectAudio) and frees
// them when it is deleted, after the audio stream has stopped.

#include <set>

class AudioDataTrack;
class AudioLibObject;
class AudioSegment;

class ProjectAudio {
public:
    ProjectAudio() = default;
    // Frees every segment and channel held.
    ~ProjectAudio();

    ProjectAudio(const ProjectAudio&) = delete;
    ProjectAudio& operator=(const ProjectAudio&) = delete;

    void keep(AudioLibObject* channel);
    void keep(AudioSegment* segment);
    // The track's segments and their channels.
    void keepAll(const AudioDataTrack& track);
    // Lets go of everything without freeing it: for a project discarded with
    // the other objects of its load, which are freed one by one.
    void forget();

private:
    // Sets: a channel or segment reached on several paths is freed once.
    std::set<AudioSegment*> segments;
    std::set<AudioLibObject*> channels;
};
