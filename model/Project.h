#pragma once
// The document root: one open project at a time, owned by the main window.
//
// The project keeps the list of every track window (in the order the tracks
// were added) and three lists derived from it, the length, the active track and
// ruler, the sixteen MIDI channel flags, the solo state, the meter data and the
// play position. It reaches the windows only through ProjectHost (the main
// window), ProjectTrack and ProjectRuler, and deletes none of the tracks, data
// tracks, rulers or audio channels it points to.
//
// Threads: everything runs on the GUI thread except mixAudio, which the audio
// callback calls. mixAudio reads model objects only: the list of the audio
// tracks' data tracks (never the track windows), the audio solo state and the
// data tracks' placements, samples, volume, pan and mute. All of it is changed
// on the GUI thread only while holding mixLock, and a new list is built before
// taking the lock and swapped in under it; the callback only ever try-locks it.

#include "model/MeterLevel.h"
#include "model/ProjectAudio.h"
#include "model/SampleRate.h"
#include "model/Serializable.h"

#include <array>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

class AudioDataTrack;
class AudioLibObject;
class MidiDataTrack;
class ProjectHost;
class ProjectRuler;
class ProjectTrack;
struct MeterResult;
struct MidiEvent;

class Project : public Serializable {
public:
    // 60 s long, no tracks; takes ProjectHost::getMain() as its main window and
    // becomes the current project.
    Project();
    // Frees only the project's own lists, maps and meter data; clears the
    // current-project pointer when it points to this project.
    ~Project() override;

    Project(const Project&) = delete;
    Project& operator=(const Project&) = delete;

    // The project constructed last, or null after it was destroyed.
    static Project* getCurrent();
    // A number unique to this project within the run (never reused), so that a
    // result computed for a closed project can be recognised and dropped.
    unsigned long getSerial() const { return serial; }

    // Edits a save would record are counted here: the data tracks, the views
    // and the project's own operations call markChanged (or markCurrentChanged
    // where they do not hold the project), and the session compares the count
    // with the one at the last save or load. GUI thread.
    void markChanged() { ++changeCount; }
    std::uint64_t getChangeCount() const { return changeCount; }
    // markChanged on the current project, if there is one.
    static void markCurrentChanged();

    // Length and view; the view operations act on the active track's ruler.
    double getLength() const { return length; }
    void updateLength();
    void setActiveTrack(ProjectTrack* track);
    ProjectTrack* getActiveTrack() const { return activeTrack; }
    void setViewStart(double start);
    void setViewLength(double seconds);
    ProjectRuler* getActiveRuler() const { return activeRuler; }
    void setActiveRuler(ProjectRuler* ruler) { activeRuler = ruler; }
    void setRulerSpans(double start, double seconds);

    // Track lists and lookup. Index operations throw std::out_of_range for an
    // index at or past the end.
    ProjectTrack* findTrack(const std::string& name) const;
    std::vector<std::string> getMidiTrackNames() const;
    std::vector<std::string> getAudioTrackNames() const;
    std::vector<std::string> getTrackNames() const;
    ProjectTrack* getAudioTrack(unsigned i) const;
    ProjectTrack* getMidiTrack(unsigned i) const;
    MidiDataTrack* getMidiDataTrack(unsigned i) const;
    ProjectTrack* getRulerTrack(unsigned i) const;
    std::vector<ProjectTrack*> getTracks() const { return tracks; }
    std::vector<ProjectTrack*> getRulerTracks() const { return rulerTracks; }
    void rebuildTrackLists();
    // The audio channels made by audio import since the project was created
    // (empty after a load).
    std::vector<AudioLibObject*> getAudioChannels() const { return audioChannels; }

    // Track creation and removal.
    void addRulerTrack();
    // data null: the track makes its own data track. Does not lay the rows out.
    ProjectTrack* addMidiTrack(MidiDataTrack* data, const std::string& name);
    void removeTrack(ProjectTrack* track);
    void afterLoad();
    ProjectTrack* createAudioTrack();
    // notes: (pitch, start, end) triples.
    ProjectTrack* addTranscribedTrack(const std::string& name, const std::vector<float>& notes);
    // Preferred row height in pixels for a MIDI track showing data.
    int midiTrackHeight(MidiDataTrack* data) const;
    // The same rule for a note range (-1, -1 when there are no notes).
    static int heightForPitchRange(int lowest, int highest);
    void normalizeTrack(AudioDataTrack* data);

    void updateSyncChoices();

    // The lowest free channel 0..15 other than 9, marked used; -1 when none.
    int allocateMidiChannel();
    // Throws std::out_of_range for a channel outside 0..15.
    void releaseMidiChannel(int channel);
    // Marks a channel 0..15 used (a track took it from a file); others are ignored.
    void takeMidiChannel(int channel);

    // Playback services (ProjectPlayback.cpp).
    void setPlayPosition(double seconds, double pitch);
    double getPlayPosition() const;
    bool isBarPassed() const;
    void setSampleRate(int rate);
    // Audio thread: adds every audible audio track's samples for
    // [samplePosition, samplePosition + frames) into left and right; adds
    // nothing when the model is busy (try-lock).
    void mixAudio(unsigned samplePosition, int frames, float* left, float* right);
    // GUI thread: the same mix, for audio prepared ahead of the callback (a
    // seek's new place). Only this thread changes what it reads, so it takes
    // no lock, and the callback's try-lock never finds the model busy for it.
    void mixAudioAhead(unsigned samplePosition, int frames, float* left, float* right);
    void setSolo(ProjectTrack* track, bool on);
    std::vector<MidiEvent> getMidiEvents(double start, double duration);
    bool hasMidiTracks() const { return !midiDataTracks.empty(); }
    // Every MIDI track sends its program change again with its next events.
    void markMidiProgramsUnsent();

    // Audio import (ProjectAudioImport.cpp): the last track made, or null.
    ProjectTrack* importAudio(const std::string& path);
    // The audio the project owns (ProjectAudioImport.cpp): the channels and
    // segments its audio import made are kept at once; collectAudio() keeps
    // every segment placed on the data tracks of its tracks and their channels
    // (after a load, and before the rows are destroyed at close). The project
    // frees all it keeps when it is deleted, so delete it only after the rows
    // are gone and the audio stream has stopped.
    void collectAudio();

    // MIDI files (ProjectMidiFiles.cpp). importMidi asks MidiImportUi which
    // tracks to import and adds one MIDI track per chosen track; exportMidi
    // writes every MIDI data track to one format-1 file. Exports replace the
    // target only when it was written completely; errors are logged.
    void importMidi(const std::string& path);
    void exportMidi(const std::string& path);
    // Annotation files (ProjectAnnotations.cpp): one line per MIDI data track,
    // its name and its placements' spans. Importing adds one collapsed MIDI
    // track of empty segments per label.
    void exportAnnotations(const std::string& path);
    void importAnnotations(const std::string& path);
    // times: seconds, taken in pairs as segment start and end; a last time
    // without a partner gives a segment of 0.1 s. A pair whose end lies
    // before its start is left out with an error naming the track.
    void createAnnotationTrack(const std::string& name, const std::vector<double>& times);
    void createTestAnnotationTrack();

    // Meter store (ProjectMeter.cpp). Takes ownership of result.
    void setMeter(MeterResult* result);
    // The times of one level in [from, to]; a value that is no level logs an
    // error and gives none.
    std::vector<double> getMeter(MeterLevel level, double from, double to) const;
    bool hasMeter() const { return !bars.empty(); }
    // The grid: the times of level (bars, beats or tatums) with n times put
    // evenly between each two.
    void generateGrid(MeterLevel level, unsigned n);
    // out: a copy of signal index; returns its frame rate, or 0.0 (out empty)
    // for an index past the signals.
    double getBandAccent(std::vector<double>& out, unsigned index) const;
    // Signal index itself, or null past the signals: for readers that would
    // otherwise copy every band at each use. Valid until the next setMeter.
    const std::vector<double>* bandAccentSignal(unsigned index) const;
    // Writes the .met file; false (error logged) when it could not be written.
    bool writeMeterFile(const std::string& path) const;

    // Project file.
    void serialize(std::ostream& out) const override;
    void serialize(std::istream& in) override;
    static Serializable* create(std::istream& in);
    // Frees the project only: the audio it kept after the load is discarded
    // with the load's other objects.
    void discardAfterFailedLoad() override
    {
        ownedAudio.forget();
        delete this;
    }

    // Guards what the audio callback reads (see the top of this header).
    std::mutex mixLock;

private:
    friend MidiDataTrack* CreateChordTrack(const std::vector<float>& chords,
                                           const std::vector<float>& pitches);
    // The loader makes the project that was current before a refused load
    // current again (Serialize.cpp).
    friend class ProjectFileAccess;

    void setTimeControlsFromRuler(ProjectTrack* track);
    // Makes audio the audio track list and swaps the list of their data
    // tracks, built beforehand, in for mixAudio under mixLock.
    void setAudioTracks(std::vector<ProjectTrack*> audio);
    void withdrawSolo(ProjectTrack* track);

    double playPosition = 0.0;
    bool barPassed = false;
    ProjectHost* mainFrame = nullptr;
    double length = 60.0;
    ProjectTrack* activeTrack = nullptr;
    int sampleRate = projectSampleRate;
    ProjectRuler* activeRuler = nullptr;
    std::vector<double> bars, beats, tatums, grid;
    std::vector<std::vector<double>> bandAccents;
    std::vector<ProjectTrack*> tracks;
    std::vector<AudioLibObject*> audioChannels;
    std::vector<ProjectTrack*> audioTracks;
    // The data tracks of audioTracks, in the same order: what mixAudio walks.
    std::vector<AudioDataTrack*> mixTracks;
    std::vector<MidiDataTrack*> midiDataTracks;
    std::vector<ProjectTrack*> rulerTracks;
    std::array<bool, 16> midiChannels{};
    bool soloActive = false;
    std::map<MidiDataTrack*, bool> midiSolo;
    std::map<AudioDataTrack*, bool> audioSolo;
    int soloCount = 0;
    unsigned long serial = 0;
    std::uint64_t changeCount = 0;
    // Frees the kept audio when the project is deleted.
    ProjectAudio ownedAudio;

    static Project* current;
};

// A MIDI data track of chord segments, appended to the current project's MIDI
// data tracks; no track window is made. chords: (index 0..23, start, end)
// triples; pitches: nine values per chord, of which [9i], [9i+3] and [9i+6]
// are played.
MidiDataTrack* CreateChordTrack(const std::vector<float>& chords, const std::vector<float>& pitches);
