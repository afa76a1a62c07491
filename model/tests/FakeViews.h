/*
 * FakeTrack::serialize(istream) does the linking on load: it resolves the ruler and data-track
 * references and takes the ruler as its own if it is a ruler track. It also enters each data track
 * into the shared claimed() set, so no two tracks can hold the same one. A ruler learns its owner
 * only from that step. FakeHost builds rows through make(), which points each new track at the
 * current project's active ruler. A track made before any FakeRuler is active gets a null ruler.
 * registerFakeViewFactories must run before a load so the four tokens build these fakes.
 */
#pragma once
// Stand-ins for the windows the model talks to: a track (FakeTrack), a time
// ruler (FakeRuler) and the main window (FakeHost). They record what the
// project asks of them and save and load small records of their own, under the
// real class tokens, so project files can be written and read without windows.
//
// Ownership follows the real views: a ruler track owns its ruler, an audio or
// MIDI track owns its data track, FakeHost owns the tracks it makes. Objects a
// load built are freed with Serialize::discardLoadedObjects().

#include "model/AudioDataTrack.h"
#include "model/MidiDataTrack.h"
#include "model/Project.h"
#include "model/ProjectHost.h"
#include "model/ProjectRuler.h"
#include "model/ProjectTrack.h"
#include "model/Serialize.h"

#include <wx/log.h>

#include <algorithm>
#include <cmath>
#include <istream>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

class FakeTrack;

class FakeRuler : public ProjectRuler {
public:
    double start = 0.0;
    double end = 10.0;
    // Every track passed to addTrack is appended, repeats included.
    std::vector<ProjectTrack*> users;
    FakeTrack* owner = nullptr;   // the ruler track that owns it
    // Counts every call, including the ones rejected below.
    int setSpanCalls = 0;

    void getSpan(double& s, double& e) const override
    {
        s = start;
        e = end;
    }
    void setSpan(double s, double e) override
    {
        ++setSpanCalls;
        // A negative bound rejects the whole request and leaves the span unchanged; the order of s
        // and e is not checked here.
        if (s < 0 || e < 0) {
            wxLogMessage("fishy setspan request, ignoring...");
            return;
        }
        start = s;
        end = e;
    }
    void setSpanStart(double s) override
    {
        // Moves the span and keeps its width: start 2, end 5, setSpanStart(4) gives start 4, end
        // 7.
        end += s - start;
        start = s;
    }
    void addTrack(ProjectTrack* track) override { users.push_back(track); }

    // Unlinks from the owning track, which is discarded on its own.
    inline void discardAfterFailedLoad() override;

    inline void serialize(std::ostream& out) const override;
    inline void serialize(std::istream& in) override;

    static Serializable* create(std::istream& in) { return Serialize::enterCreated(new FakeRuler, in); }
};

class FakeTrack : public ProjectTrack {
public:
    FakeTrack(TrackKind kind, std::string name)
        : kind_(kind)
        , name(std::move(name))
    {
    }
    ~FakeTrack() override
    {
        // The back link is cleared before the delete so the ruler no longer names this track.
        if (ownedRuler) {
            ownedRuler->owner = nullptr;
            delete ownedRuler;
        }
        // The entries are dropped so that a later data track allocated at the same address can
        // still be claimed by a load.
        claimed().erase(midiData);
        claimed().erase(audioData);
        delete midiData;
        delete audioData;
    }

    TrackKind kind() const override { return kind_; }
    ProjectRuler* getRuler() const override { return ruler; }
    std::string getName() const override { return name; }
    void setPreferredHeight(int pixels) override { preferredHeight = pixels; }
    void setCollapsed(bool value) override { collapsed = value; }
    bool isShown() const override { return shown; }
    void setPlayCursor(double seconds, double pitch) override
    {
        cursorSeconds = seconds;
        cursorPitch = pitch;
    }
    void showMeterGrids() override { ++showMeterGridsCalls; }
    AudioDataTrack* getAudioDataTrack() const override { return audioData; }
    MidiDataTrack* getMidiDataTrack() const override { return midiData; }
    void fitNoteRange() override { ++fitNoteRangeCalls; }
    void onMeterChanged() override { ++onMeterChangedCalls; }
    bool isSynced() const override { return synced; }
    void setSyncChoices(const std::vector<std::string>& names) override { syncChoices = names; }
    void setLabelCollapsed(bool value) override { labelCollapsed = value; }

    void serialize(std::ostream& out) const override
    {
        // The lambda passes beginRecord the ruler and data tracks through saveEach; when
        // beginRecord returns false, nothing more is written for this track.
        if (!Serialize::beginRecord(this, token(), out, [&] { Serialize::saveEach(out, ruler, midiData, audioData); }))
            return;
        Serialize::writeString(name, out);
        Serialize::writeRef(ruler, out);
        // Only the reference matching the kind is written, and a ruler track writes just its name
        // and ruler; the reader below expects exactly this field order.
        if (kind_ == TrackKind::Midi)
            Serialize::writeRef(midiData, out);
        if (kind_ == TrackKind::Audio)
            Serialize::writeRef(audioData, out);
        out.put('\n');
    }

    void serialize(std::istream& in) override
    {
        name = Serialize::readString(in);
        Serializable* rulerObject = Serialize::readRef(in);
        // A ruler track has no data reference to read, which mirrors the writer.
        Serializable* dataObject = kind_ == TrackKind::Ruler ? nullptr : Serialize::readRef(in);
        // On a stream failure the track keeps only its name, and no damage is reported here.
        if (in.fail())
            return;
        FakeRuler* loadedRuler = dynamic_cast<FakeRuler*>(rulerObject);
        if (!loadedRuler) {
            Serialize::reportDamage("a track has no ruler");
            return;
        }
        if (kind_ == TrackKind::Ruler) {
            // If a second ruler track names a ruler already owned, that is damage, and the first
            // owner keeps it.
            if (loadedRuler->owner) {
                Serialize::reportDamage("a ruler belongs to two ruler tracks");
                return;
            }
            loadedRuler->owner = this;
            ownedRuler = loadedRuler;
        }
        ruler = loadedRuler;
        if (kind_ == TrackKind::Midi) {
            MidiDataTrack* data = dynamic_cast<MidiDataTrack*>(dataObject);
            // insert returning false means another track has already claimed this data track.
            if (!data || !claimed().insert(data).second) {
                Serialize::reportDamage("a MIDI track has no data track of its own");
                return;
            }
            midiData = data;
        }
        if (kind_ == TrackKind::Audio) {
            AudioDataTrack* data = dynamic_cast<AudioDataTrack*>(dataObject);
            if (!data || !claimed().insert(data).second) {
                Serialize::reportDamage("an audio track has no data track of its own");
                return;
            }
            audioData = data;
        }
    }

    // Frees this track only: its ruler and data track came from the same file
    // and are discarded on their own.
    void discardAfterFailedLoad() override { delete release(); }

    // Gives up what the track owns without freeing it; returns the track.
    FakeTrack* release()
    {
        // The owner link is cleared only if it still points here, so another track's claim is not
        // touched.
        if (ownedRuler && ownedRuler->owner == this)
            ownedRuler->owner = nullptr;
        ownedRuler = nullptr;
        claimed().erase(midiData);
        claimed().erase(audioData);
        midiData = nullptr;
        audioData = nullptr;
        return this;
    }

    static Serializable* createRulerTrack(std::istream& in) { return create(in, TrackKind::Ruler); }
    static Serializable* createMidiTrack(std::istream& in) { return create(in, TrackKind::Midi); }
    static Serializable* createAudioTrack(std::istream& in) { return create(in, TrackKind::Audio); }

    // Loaded data tracks each belong to one track window.
    static std::set<const Serializable*>& claimed()
    {
        static std::set<const Serializable*> set;
        return set;
    }

    TrackKind kind_;
    std::string name;
    FakeRuler* ruler = nullptr;
    FakeRuler* ownedRuler = nullptr;
    MidiDataTrack* midiData = nullptr;
    AudioDataTrack* audioData = nullptr;
    int preferredHeight = -1;
    bool collapsed = false;
    bool labelCollapsed = false;
    bool shown = true;
    bool synced = false;
    double cursorSeconds = -1.0;
    double cursorPitch = 0.0;
    int showMeterGridsCalls = 0;
    int fitNoteRangeCalls = 0;
    int onMeterChangedCalls = 0;
    std::vector<std::string> syncChoices;

private:
    // These tokens match the ones registered in registerFakeViewFactories.
    const char* token() const
    {
        switch (kind_) {
        case TrackKind::Audio: return "AudioTrack";
        case TrackKind::Midi: return "MidiTrack";
        case TrackKind::Ruler: return "RulerTrack";
        }
        return "";
    }

    static Serializable* create(std::istream& in, TrackKind kind)
    {
        return Serialize::enterCreated(new FakeTrack(kind, std::string()), in);
    }
};

void FakeRuler::discardAfterFailedLoad()
{
    // The owner forgets this ruler first, or the owner's destructor would delete it a second time.
    if (owner && owner->ownedRuler == this)
        owner->ownedRuler = nullptr;
    delete this;
}

void FakeRuler::serialize(std::ostream& out) const
{
    // The ruler's record also saves its owning track through saveEach.
    if (!Serialize::beginRecord(this, "RulerVis", out, [&] { Serialize::saveEach(out, owner); }))
        return;
    Serialize::writeDouble(start, out);
    Serialize::writeDouble(end, out);
    Serialize::writeRef(owner, out);
    out.put('\n');
}

void FakeRuler::serialize(std::istream& in)
{
    start = Serialize::readDouble(in);
    end = Serialize::readDouble(in);
    Serialize::readRef(in);   // the owner sets itself when it loads
    // Checked only when the reads succeeded: 0 and 10 pass, while 5 and 5 or a negative start are
    // damage.
    if (!in.fail() && !(std::isfinite(start) && std::isfinite(end) && start >= 0 && end > start))
        Serialize::reportDamage("a ruler's view span is not valid");
}

// Registers the fakes as the factories of the track and ruler tokens.
inline void registerFakeViewFactories()
{
    Serialize::setFactory("RulerTrack", &FakeTrack::createRulerTrack);
    Serialize::setFactory("MidiTrack", &FakeTrack::createMidiTrack);
    Serialize::setFactory("AudioTrack", &FakeTrack::createAudioTrack);
    Serialize::setFactory("RulerVis", &FakeRuler::create);
}

// The main window: makes fake track rows, records the calls it gets, and
// installs itself as ProjectHost::getMain() while it lives.
class FakeHost : public ProjectHost {
public:
    struct TimeScale {
        double start, end, length;
    };

    // Installs this host as the main window for as long as it lives.
    FakeHost() { ProjectHost::setMain(this); }
    ~FakeHost() override
    {
        // The main window is cleared only if it is still this host, so destroying an older host
        // does not unset a newer one.
        if (ProjectHost::getMain() == this)
            ProjectHost::setMain(nullptr);
    }

    ProjectTrack* addAudioTrack(const std::string& name, float pan, float volume) override
    {
        FakeTrack* track = make(TrackKind::Audio, name);
        track->audioData = new AudioDataTrack(pan, volume);
        return track;
    }
    ProjectTrack* addMidiTrack(MidiDataTrack* data, const std::string& name) override
    {
        FakeTrack* track = make(TrackKind::Midi, name);
        // A null argument gets a fresh MidiDataTrack(false); in either case the data track takes
        // the row's name.
        track->midiData = data ? data : new MidiDataTrack(false);
        track->midiData->setName(name);
        return track;
    }
    ProjectTrack* addRulerTrack() override
    {
        ++rulerCount;
        // The first ruler is named "Ruler" and the third "Ruler 3"; rulerCount never goes down, so
        // names are not reused.
        FakeTrack* track = make(TrackKind::Ruler, rulerCount == 1 ? "Ruler" : "Ruler " + std::to_string(rulerCount));
        FakeRuler* ruler = new FakeRuler;
        ruler->owner = track;
        track->ownedRuler = ruler;
        // The track both owns and uses its ruler, and the ruler points back to it.
        track->ruler = ruler;
        // As the ruler track's constructor does.
        if (Project* project = Project::getCurrent())
            project->setActiveRuler(ruler);
        return track;
    }
    void layoutTracks() override { ++layoutCalls; }
    void setTimeScaleControls(double start, double end, double length) override
    {
        timeScales.push_back({start, end, length});
    }
    void removeTrack(ProjectTrack* track) override
    {
        // Removal only takes the row out of the layout; the track stays alive in owned until the
        // host goes, so pointers to it stay valid.
        const auto found = std::find(rows.begin(), rows.end(), track);
        if (found == rows.end()) {
            wxLogError("MainFrame::removeTrack couldn't find track.");
            return;
        }
        rows.erase(found);
    }
    // Only calls with ready set are counted.
    void onMeterReady(bool ready) override { meterReadyCalls += ready ? 1 : 0; }
    std::string getProjectDir() const override { return projectDir; }
    void setProjectDir(const std::string& dir) override { projectDir = dir; }
    void seekSequencer(double seconds) override { seeks.push_back(seconds); }
    void stopSequencer() override { ++stopCalls; }

    FakeTrack* make(TrackKind kind, const std::string& name)
    {
        // Each track sits behind its own unique_ptr, so its address stays fixed when owned grows.
        owned.push_back(std::make_unique<FakeTrack>(kind, name));
        FakeTrack* track = owned.back().get();
        // The track takes the active ruler only if it is a FakeRuler; otherwise ruler becomes
        // null.
        if (Project* project = Project::getCurrent())
            track->ruler = dynamic_cast<FakeRuler*>(project->getActiveRuler());
        rows.push_back(track);
        return track;
    }

    // Every track this host made, freed with the host.
    std::vector<std::unique_ptr<FakeTrack>> owned;
    // The visible rows in order; removeTrack shrinks this list but not owned.
    std::vector<ProjectTrack*> rows;
    // One entry per setTimeScaleControls call, in call order.
    std::vector<TimeScale> timeScales;
    std::vector<double> seeks;
    std::string projectDir;
    int rulerCount = 0;
    int layoutCalls = 0;
    int meterReadyCalls = 0;
    int stopCalls = 0;
};
