/*
 * Keeps a project's master list of tracks, the lists derived from it (audio tracks, MIDI data
 * tracks, ruler tracks and the mix list the audio callback reads), the view span through the
 * active track's ruler, MIDI channel use, solo bookkeeping, timing vectors and band accents. Each
 * constructed project becomes the current one through a static pointer. Adding a track asks the
 * main frame for the track window first, then records the result in the lists. rebuildTrackLists
 * re-derives every list from tracks, and setAudioTracks swaps the mix list in while holding
 * mixLock. Loading fills only the saved fields, so afterLoad has to run afterwards to rebuild the
 * lists, the length, the sync choices and the audio storage.
 */
#include "model/Project.h"

#include "model/AudioDataTrack.h"
#include "model/MidiDataTrack.h"
#include "model/ProjectHost.h"
#include "model/ProjectRuler.h"
#include "model/ProjectTrack.h"
#include "model/Serialize.h"

#include <wx/intl.h>
#include <wx/log.h>

#include <algorithm>
#include <cmath>
#include <istream>
#include <limits>
#include <ostream>
#include <set>
#include <stdexcept>

// Only one project is current; the constructor and destructor keep this pointer up to date.
Project* Project::current = nullptr;

namespace {

// The band-accent signals a project holds before its first analysis and after
// a load: the 36 ERB bands.
constexpr std::size_t savedBandCount = 36;

// Counts up once per constructed project.
unsigned long nextSerial = 1;

std::string translated(const char* text)
{
    // The translation is returned as UTF-8 bytes, the form the model keeps its strings in.
    return std::string(wxGetTranslation(text).utf8_str());
}

} // namespace

// mainFrame can be null, and the methods below check it before use. bandAccents starts as 36 empty
// signals. A new project replaces any previous current one.
Project::Project()
    : mainFrame(ProjectHost::getMain())
    , bandAccents(savedBandCount)
    , serial(nextSerial++)
{
    current = this;
}

Project::~Project()
{
    // Destroying a project that is no longer current leaves the newer project current.
    if (current == this)
        current = nullptr;
}

Project* Project::getCurrent()
{
    return current;
}

void Project::markCurrentChanged()
{
    // Does nothing when there is no project.
    if (current)
        current->markChanged();
}

// --- Length and view -------------------------------------------------------

void Project::setTimeControlsFromRuler(ProjectTrack* track)
{
    // Needs a frame, a track and a ruler; otherwise the time controls are left unchanged.
    if (!mainFrame || !track || !track->getRuler())
        return;
    double start = 0.0;
    double end = 0.0;
    track->getRuler()->getSpan(start, end);
    mainFrame->setTimeScaleControls(start, end, length);
}

void Project::updateLength()
{
    // The length is the latest end among all data tracks, and 0 when there are none. Null MIDI
    // entries and audio tracks without data are skipped.
    double latest = 0.0;
    for (MidiDataTrack* data : midiDataTracks)
        if (data)
            latest = std::max(latest, data->getLength());
    for (ProjectTrack* track : audioTracks)
        if (AudioDataTrack* data = track->getAudioDataTrack())
            latest = std::max(latest, data->getLength());
    length = latest;
    wxLogMessage(_("Project::updateLength Project %f seconds long"), length);

    if (!activeTrack || !activeTrack->getRuler() || !mainFrame)
        return;
    ProjectRuler* ruler = activeTrack->getRuler();
    double start = 0.0;
    double end = 0.0;
    ruler->getSpan(start, end);
    wxLogMessage("active ruler gives... start: %g and end of: %g", start, end);
    // A span with no negative bound is passed on as it is. Otherwise the steps below set a
    // 10-second view.
    if (start >= 0 && end >= 0) {
        mainFrame->setTimeScaleControls(start, end, length);
        return;
    }
    wxLogMessage("Project::updateLength: Not calling mainFrame::setTimeScaleControls... given fishy "
                 "coordinates... attempting to recover...");
    mainFrame->setTimeScaleControls(0, 10, length);
    ruler->getSpan(start, end);
    ruler->setSpan(start, start + 10);
    mainFrame->setTimeScaleControls(start, start + 10, length);
    // The ruler refuses the negative span above, so this one is what remains.
    ruler->setSpan(0, 10);
}

void Project::setActiveTrack(ProjectTrack* track)
{
    activeTrack = track;
    setTimeControlsFromRuler(track);
}

void Project::setViewStart(double start)
{
    if (!activeTrack || !activeTrack->getRuler())
        return;
    // Only the active track's ruler moves; the time controls are not updated here.
    activeTrack->getRuler()->setSpanStart(start);
}

void Project::setViewLength(double seconds)
{
    if (!activeTrack || !activeTrack->getRuler())
        return;
    ProjectRuler* ruler = activeTrack->getRuler();
    double start = 0.0;
    double end = 0.0;
    ruler->getSpan(start, end);
    // The start is kept and only the end moves: a view at 5..8 with seconds 10 becomes 5..15.
    ruler->setSpan(start, start + seconds);
    if (mainFrame)
        mainFrame->setTimeScaleControls(start, start + seconds, length);
}

void Project::setRulerSpans(double start, double seconds)
{
    // Every ruler track's ruler gets the same span.
    for (ProjectTrack* track : rulerTracks)
        if (ProjectRuler* ruler = track->getRuler())
            ruler->setSpan(start, start + seconds);
}

// --- Track lists and lookup --------------------------------------------------

ProjectTrack* Project::findTrack(const std::string& name) const
{
    // Track names can repeat, and the first match in list order is returned.
    for (ProjectTrack* track : tracks)
        if (track->getName() == name)
            return track;
    return nullptr;
}

namespace {

std::vector<std::string> namesOfKind(const std::vector<ProjectTrack*>& tracks, TrackKind kind)
{
    std::vector<std::string> names;
    for (ProjectTrack* track : tracks)
        if (track->kind() == kind)
            names.push_back(track->getName());
    return names;
}

} // namespace

std::vector<std::string> Project::getMidiTrackNames() const
{
    return namesOfKind(tracks, TrackKind::Midi);
}

std::vector<std::string> Project::getAudioTrackNames() const
{
    return namesOfKind(tracks, TrackKind::Audio);
}

std::vector<std::string> Project::getTrackNames() const
{
    std::vector<std::string> names;
    names.reserve(tracks.size());
    for (ProjectTrack* track : tracks)
        names.push_back(track->getName());
    return names;
}

ProjectTrack* Project::getAudioTrack(unsigned i) const
{
    // at() throws std::out_of_range for an index past the list, as in the getters below.
    return audioTracks.at(i);
}

ProjectTrack* Project::getMidiTrack(unsigned i) const
{
    // The MIDI tracks are collected again on every call, so i counts only MIDI tracks, in their
    // order in tracks.
    std::vector<ProjectTrack*> midiTracks;
    for (ProjectTrack* track : tracks)
        if (track->kind() == TrackKind::Midi)
            midiTracks.push_back(track);
    return midiTracks.at(i);
}

MidiDataTrack* Project::getMidiDataTrack(unsigned i) const
{
    return midiDataTracks.at(i);
}

ProjectTrack* Project::getRulerTrack(unsigned i) const
{
    return rulerTracks.at(i);
}

void Project::rebuildTrackLists()
{
    std::vector<ProjectTrack*> audio;
    std::vector<MidiDataTrack*> midi;
    std::vector<ProjectTrack*> rulers;
    // Each derived list follows the order of tracks. A MIDI track contributes its data track
    // rather than itself.
    for (ProjectTrack* track : tracks) {
        switch (track->kind()) {
        case TrackKind::Audio: audio.push_back(track); break;
        case TrackKind::Midi: midi.push_back(track->getMidiDataTrack()); break;
        case TrackKind::Ruler: rulers.push_back(track); break;
        }
    }
    midiDataTracks.swap(midi);
    rulerTracks.swap(rulers);
    setAudioTracks(std::move(audio));
}

void Project::setAudioTracks(std::vector<ProjectTrack*> audio)
{
    std::vector<AudioDataTrack*> mix;
    mix.reserve(audio.size());
    // An audio track without data stays in audioTracks but is left out of the mix list.
    for (ProjectTrack* track : audio)
        if (AudioDataTrack* data = track->getAudioDataTrack())
            mix.push_back(data);
    audioTracks.swap(audio);
    // The old list is freed when mix goes out of scope, after the lock is
    // released: the callback never waits on an allocation.
    std::lock_guard<std::mutex> lock(mixLock);
    mixTracks.swap(mix);
}

// --- Track creation and removal ---------------------------------------------

void Project::addRulerTrack()
{
    // The main frame makes the window; without a frame no track is added.
    if (!mainFrame)
        return;
    // The ruler track's constructor makes its new ruler the active ruler.
    ProjectTrack* track = mainFrame->addRulerTrack();
    if (!track)
        return;
    // The new ruler track joins both lists and becomes active. Its name is then offered as a sync
    // partner through updateSyncChoices.
    tracks.push_back(track);
    if (activeRuler)
        activeRuler->addTrack(track);
    rulerTracks.push_back(track);
    activeTrack = track;
    setTimeControlsFromRuler(track);
    updateSyncChoices();
    mainFrame->layoutTracks();
}

ProjectTrack* Project::addMidiTrack(MidiDataTrack* data, const std::string& name)
{
    if (!mainFrame)
        return nullptr;
    ProjectTrack* track = mainFrame->addMidiTrack(data, name);
    if (!track)
        return nullptr;
    // data can be null, as from addTranscribedTrack, so the track's own data track is read back
    // after the frame creates it.
    data = track->getMidiDataTrack();
    tracks.push_back(track);
    if (activeRuler)
        activeRuler->addTrack(track);
    midiDataTracks.push_back(data);
    // The height the notes want, but never below what the panel needs.
    track->setPreferredHeight(midiTrackHeight(data));
    track->growToPanel();
    activeTrack = track;
    setTimeControlsFromRuler(track);
    return track;
}

ProjectTrack* Project::createAudioTrack()
{
    if (!mainFrame)
        return nullptr;
    ProjectTrack* track = mainFrame->addAudioTrack("audio track", 0.5f, 0.8f);
    if (!track)
        return nullptr;
    tracks.push_back(track);
    if (activeRuler)
        activeRuler->addTrack(track);
    // A copy is extended and published, so the mix includes the new track as soon as the swap in
    // setAudioTracks completes.
    std::vector<ProjectTrack*> audio = audioTracks;
    audio.push_back(track);
    setAudioTracks(std::move(audio));
    activeTrack = track;
    setTimeControlsFromRuler(track);
    return track;
}

ProjectTrack* Project::addTranscribedTrack(const std::string& name, const std::vector<float>& notes)
{
    ProjectTrack* track = addMidiTrack(nullptr, name);
    if (!track)
        return nullptr;
    MidiDataTrack* data = track->getMidiDataTrack();
    if (data) {
        data->addTranscribedNotes(notes);
        // The height is computed again after the notes arrive, because their pitch range decides
        // it.
        track->setPreferredHeight(midiTrackHeight(data));
        track->growToPanel();
    }
    track->fitNoteRange();
    return track;
}

int Project::midiTrackHeight(MidiDataTrack* data) const
{
    return data ? heightForPitchRange(data->getLowestPitch(), data->getHighestPitch())
                : heightForPitchRange(-1, -1);
}

int Project::heightForPitchRange(int low, int high)
{
    // Equal bounds, including -1 and -1 for a track without notes, give the full 350. Otherwise
    // the height is 10 per semitone plus 10, kept within 100..350. For example, 60..72 gives 130,
    // 60..64 gives 50 which is raised to 100, and 0..127 gives 1290 which is capped at 350.
    if (low == high)
        return 350;
    const int v = 10 * (high - low) + 10;
    if (v <= 99)
        return 100;
    return std::min(v, 350);
}

void Project::normalizeTrack(AudioDataTrack* data)
{
    if (data)
        data->normalize();
    // The project is marked changed even when data is null.
    markChanged();
}

void Project::withdrawSolo(ProjectTrack* track)
{
    // A removed track's solo would otherwise keep solo mode on with nothing
    // left to hear, and its map entry could be inherited by a later track made
    // at the same address.
    if (track->kind() == TrackKind::Midi) {
        const auto entry = midiSolo.find(track->getMidiDataTrack());
        if (entry == midiSolo.end())
            return;
        // soloCount and soloActive change together under mixLock, so the callback never reads one
        // of them without the other. Ruler tracks have no solo entry.
        std::lock_guard<std::mutex> lock(mixLock);
        if (entry->second)
            --soloCount;
        midiSolo.erase(entry);
        soloActive = soloCount > 0;
    } else if (track->kind() == TrackKind::Audio) {
        const auto entry = audioSolo.find(track->getAudioDataTrack());
        if (entry == audioSolo.end())
            return;
        std::lock_guard<std::mutex> lock(mixLock);
        if (entry->second)
            --soloCount;
        audioSolo.erase(entry);
        soloActive = soloCount > 0;
    }
}

void Project::removeTrack(ProjectTrack* track)
{
    // The window is removed through the frame first, then the entry in tracks.
    if (mainFrame)
        mainFrame->removeTrack(track);
    const auto found = std::find(tracks.begin(), tracks.end(), track);
    if (found != tracks.end()) {
        tracks.erase(found);
        wxLogMessage(_("Project::removeTrack erased track."));
    }
    if (track == activeTrack) {
        // Ruler tracks are never removed, so the derived list (still the one
        // from before the removal) holds the first of them.
        activeTrack = rulerTracks.at(0);
        setTimeControlsFromRuler(activeTrack);
    }
    // The solo entry is withdrawn before the rebuild, while the track's data pointer is still the
    // key in the map. The rebuild then publishes a mix without the track, and updateLength
    // accounts for its absence.
    withdrawSolo(track);
    rebuildTrackLists();
    updateLength();
}

void Project::afterLoad()
{
    // A load fills only tracks, so each derived list, the length and the sync choices are built
    // here, after collectAudio.
    collectAudio();
    rebuildTrackLists();
    updateLength();
    updateSyncChoices();
    // Nothing of a salience store is saved: the stores are made now that every
    // track's placements and lengths are known, and compute again when shown.
    for (ProjectTrack* track : audioTracks)
        if (AudioDataTrack* data = track->getAudioDataTrack())
            if (data->getSegmentCount() > 0)
                data->rebuildStorage();
}

void Project::updateSyncChoices()
{
    // "No sync" is always the first choice, followed by the names of ruler tracks that are not
    // synced.
    std::vector<std::string> choices{translated("No sync")};
    for (ProjectTrack* track : rulerTracks)
        if (!track->isSynced())
            choices.push_back(track->getName());
    // A panel that loses its partner calls back here; walk a copy.
    const std::vector<ProjectTrack*> rulers = rulerTracks;
    for (ProjectTrack* track : rulers)
        track->setSyncChoices(choices);
}

// --- MIDI channels ------------------------------------------------------------

int Project::allocateMidiChannel()
{
    // Gives the lowest free channel, skipping channel 9, so at most 15 channels can be allocated.
    // With 0..8 taken, the result is 10. When all are taken, the result is -1.
    for (int channel = 0; channel < 16; ++channel) {
        // Channel 9 is General MIDI's percussion channel.
        if (midiChannels[channel] || channel == 9)
            continue;
        midiChannels[channel] = true;
        return channel;
    }
    return -1;
}

void Project::releaseMidiChannel(int channel)
{
    // at() throws std::out_of_range for a channel outside the table.
    midiChannels.at(static_cast<std::size_t>(channel)) = false;
}

void Project::takeMidiChannel(int channel)
{
    // A channel outside 0..15 is ignored.
    if (channel >= 0 && channel < 16)
        midiChannels[static_cast<std::size_t>(channel)] = true;
}

// --- Chord track ----------------------------------------------------------------

namespace {

// Float to integer conversions that are defined for every input: NaN gives 0,
// values beyond the target's range its nearest end.
long long truncated(float value, long long low, long long high)
{
    // For example, 3.9 gives 3 and -2.5 gives -2; with a low of 0, -2.5 gives 0.
    if (std::isnan(value))
        return 0;
    const double whole = std::trunc(static_cast<double>(value));
    if (whole <= static_cast<double>(low))
        return low;
    if (whole >= static_cast<double>(high))
        return high;
    return static_cast<long long>(whole);
}

// Indices 0..11 are major chords and 12..23 minor chords, each with root index % 12.
const char* const chordNames[24] = {
    "C",  "C#",  "D",  "D#",  "E",  "F",  "F#",  "G",  "G#",  "A",  "A#",  "B",
    "Cm", "C#m", "Dm", "D#m", "Em", "Fm", "F#m", "Gm", "G#m", "Am", "A#m", "Bm",
};

// chords holds three floats per chord: an index, a start and an end. pitches holds nine per chord,
// of which entries 0, 3 and 6 become notes. pitches.at throws when the vector is too short.
void addChords(MidiDataTrack* data, const std::vector<float>& chords, const std::vector<float>& pitches,
               std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        long long index = truncated(chords[3 * i], std::numeric_limits<int>::min(),
                                    std::numeric_limits<int>::max());
        if (index < 0 || index > 23) {
            wxLogError("CreateChordTrack:: illegal chordindex %d", static_cast<int>(index));
            index = 0;
        }
        // Whole seconds; a negative time becomes 0 rather than wrapping.
        const double start = static_cast<double>(truncated(chords[3 * i + 1], 0, 0xffffffffLL));
        const double end = static_cast<double>(truncated(chords[3 * i + 2], 0, 0xffffffffLL));
        // The segment spans start..end and is named after the chord. Its three notes fill the same
        // span with velocity 100 and are not selected.
        const int placement = data->addNamedSegment(start, end, chordNames[index]);
        for (std::size_t k : {0u, 3u, 6u}) {
            // Truncated to int, then kept as a signed 8-bit value.
            const auto pitch = static_cast<signed char>(
                truncated(pitches.at(9 * i + k), std::numeric_limits<int>::min(),
                          std::numeric_limits<int>::max()));
            data->addNote(placement, start, end - start, pitch, 100, false);
        }
    }
}

} // namespace

MidiDataTrack* CreateChordTrack(const std::vector<float>& chords, const std::vector<float>& pitches)
{
    Project* project = Project::getCurrent();
    // The new data track is listed in the current project, if there is one, before any notes are
    // added.
    MidiDataTrack* data = new MidiDataTrack(false);
    if (project)
        project->midiDataTracks.push_back(data);

    // Floats beyond a multiple of three are ignored: 7 floats give 2 chords.
    const std::size_t count = chords.size() / 3;
    try {
        addChords(data, chords, pitches, count);
    } catch (...) {
        // Too few pitches: the track is not handed out, so it must not stay.
        if (project && !project->midiDataTracks.empty() && project->midiDataTracks.back() == data)
            project->midiDataTracks.pop_back();
        delete data;
        throw;
    }
    return data;
}

// --- Project file -----------------------------------------------------------------

void Project::serialize(std::ostream& out) const
{
    // The callback writes the record of each track and of the active ruler. The project's fields
    // below refer to those objects by reference.
    const bool writing = Serialize::beginRecord(this, "Project", out, [&] {
        // The size the map had before the project entered it.
        wxLogMessage(_("Project serialized - oidMap.size() = %i"), static_cast<int>(oidMap.size()) - 1);
        for (ProjectTrack* track : tracks)
            track->serialize(out);
        Serialize::saveEach(out, activeRuler);
    });
    if (!writing)
        return;
    // The order here must match serialize(std::istream&).
    Serialize::writeDouble(length, out);
    Serialize::writeInt(static_cast<int>(tracks.size()), out);
    for (ProjectTrack* track : tracks)
        Serialize::writeRef(track, out);
    for (bool used : midiChannels)
        Serialize::writeBool(used, out);
    Serialize::writeDoubleVector(bars, out);
    Serialize::writeDoubleVector(beats, out);
    Serialize::writeDoubleVector(tatums, out);
    // Bands missing from bandAccents are written as empty vectors, so all 36 bands are written
    // every time.
    static const std::vector<double> none;
    for (std::size_t band = 0; band < savedBandCount; ++band)
        Serialize::writeDoubleVector(band < bandAccents.size() ? bandAccents[band] : none, out);
    Serialize::writeRef(activeRuler, out);
    Serialize::writeRef(activeTrack, out);
    out.put('\n');
}

void Project::serialize(std::istream& in)
{
    length = Serialize::readDouble(in);
    const int count = Serialize::readInt(in);
    bool haveRulerTrack = false;
    std::set<ProjectTrack*> listed;
    // The loop stops at the first stream failure. Entries that are not tracks and repeated tracks
    // are reported and skipped, not added.
    for (int i = 0; i < count && !in.fail(); ++i) {
        ProjectTrack* track = dynamic_cast<ProjectTrack*>(Serialize::readRef(in));
        if (in.fail())
            break;
        if (!track) {
            Serialize::reportDamage("the project lists a track that is missing or is not a track");
            continue;
        }
        // Removing a track takes out one entry: a second one would outlive
        // the track window.
        if (!listed.insert(track).second) {
            Serialize::reportDamage("the project lists a track twice");
            continue;
        }
        haveRulerTrack = haveRulerTrack || track->kind() == TrackKind::Ruler;
        tracks.push_back(track);
    }
    for (bool& used : midiChannels)
        used = Serialize::readBool(in);
    Serialize::readDoubleVector(bars, in);
    Serialize::readDoubleVector(beats, in);
    Serialize::readDoubleVector(tatums, in);
    // Resized first, so each of the 36 saved bands has a vector to read into, whatever the size
    // before.
    bandAccents.resize(savedBandCount);
    for (std::size_t band = 0; band < savedBandCount; ++band)
        Serialize::readDoubleVector(bandAccents[band], in);
    activeRuler = dynamic_cast<ProjectRuler*>(Serialize::readRef(in));
    activeTrack = dynamic_cast<ProjectTrack*>(Serialize::readRef(in));
    // After a read failure the checks below are skipped. A failed stream is not reported as damage
    // here.
    if (in.fail())
        return;
    // Every project has a ruler track from its start, and ruler tracks cannot
    // be deleted; the views rely on an active ruler and an active track.
    if (!haveRulerTrack)
        Serialize::reportDamage("the project has no ruler track");
    if (!activeRuler)
        Serialize::reportDamage("the project has no active ruler");
    // listed holds only the tracks accepted above, so an active track outside that list counts as
    // damage.
    if (!activeTrack || !listed.count(activeTrack))
        Serialize::reportDamage("the project has no active track among its tracks");
}

Serializable* Project::create(std::istream& in)
{
    // A fresh Project is passed to enterCreated. Its constructor makes it the current project
    // before any of its fields are read.
    return Serialize::enterCreated(new Project(), in);
}
