#pragma once
// What the project uses of a track window. The track windows (RulerTrack,
// AudioTrack, MidiTrack) implement it as an extra base; model tests use fakes.

#include "model/Serializable.h"

#include <string>
#include <vector>

class ProjectRuler;
class AudioDataTrack;
class MidiDataTrack;

enum class TrackKind { Audio, Midi, Ruler };

class ProjectTrack : public Serializable {
public:
    virtual TrackKind kind() const = 0;
    // The ruler whose time span the track shows.
    virtual ProjectRuler* getRuler() const = 0;
    // The track's name (UTF-8 bytes).
    virtual std::string getName() const = 0;
    // The row height the main window's layout gives the track before its zoom.
    virtual void setPreferredHeight(int pixels) = 0;
    // Stores the collapsed flag only; no relayout.
    virtual void setCollapsed(bool collapsed) = 0;
    virtual bool isShown() const = 0;
    // seconds: the play cursor; pitch: live input pitch in Hz, -1 or 0 for none.
    virtual void setPlayCursor(double seconds, double pitch) = 0;
    virtual void showMeterGrids() = 0;

    // Kind-specific operations; the defaults do nothing or return null.
    virtual AudioDataTrack* getAudioDataTrack() const { return nullptr; } // audio tracks
    virtual MidiDataTrack* getMidiDataTrack() const { return nullptr; }   // MIDI tracks
    virtual void fitNoteRange() {}                                        // MIDI tracks
    virtual void growToPanel() {} // as tall as its panel's controls need, when expanded
    virtual void onMeterChanged() {}                                      // ruler tracks

    // The track's control panel, as the project uses it.
    virtual bool isSynced() const { return false; }                               // ruler panel
    virtual void setSyncChoices(const std::vector<std::string>& /*names*/) {}     // ruler panel
    virtual void setLabelCollapsed(bool /*collapsed*/) {}                          // MIDI panel
    // The instrument the data holds (channel, program), shown on the panel.
    virtual void showDataInstrument() {}                                           // MIDI panel
};
