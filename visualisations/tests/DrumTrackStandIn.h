#pragma once
// A stand-in for the MIDI track window in the drum tests: a track showing a
// note range, with a control panel, a "note editor" that paints one red note
// and the drum-track operations the dialog and the strips use.

#include "model/Serialize.h"
#include "tracks/Track.h"
#include "tracks/TrackLabel.h"
#include "visualisations/BackgroundLayer.h"
#include "visualisations/DrumTrackHost.h"
#include "visualisations/PaintInfo.h"
#include "visualisations/Visualisation.h"

#include <wx/dc.h>

#include <algorithm>
#include <string>

namespace drumtest {

// Paints a red note into the row of key, columns 100 to 119.
class NotesVis : public Visualisation {
public:
    NotesVis(TrackView* owner, int noteKey) : Visualisation(owner, "MIDI editor"), key(noteKey) {}
    void draw(const PaintInfo& info) override
    {
        const double row = static_cast<double>(info.height) / (info.highNote - info.lowNote + 1);
        const int top = static_cast<int>(row * (info.highNote - key));
        const int bottom = static_cast<int>(row * (info.highNote - key + 1));
        info.dc->SetPen(*wxRED_PEN);
        info.dc->SetBrush(*wxRED_BRUSH);
        info.dc->DrawRectangle(100, top, 20, bottom - top);
    }
    void attachMenu(TrackView*, wxMenu*) override {}
    int key;
};

class StandInMidiTrack : public Track, public DrumTrackHost {
public:
    StandInMidiTrack(RulerVis* trackRuler, int noteKey) : Track("MIDI track"), panel(new TrackLabel)
    {
        setLabel(panel);
        setRuler(trackRuler);
        editor = new NotesVis(this, noteKey);
        addVisualisation(editor, true);
    }

    TrackKind kind() const override { return TrackKind::Midi; }
    // Registers as the MIDI track record does, so strips refer to it.
    void serialize(std::ostream& out) const override
    {
        if (Serialize::beginRecord(this, "MidiTrack", out, [] {}))
            out.put('\n');
    }
    void serialize(std::istream&) override {}

    void insertDrumStrip(Visualisation* strip) override
    {
        const size_t index = BackgroundLayer::underNotesIndex(visualisations, editor);
        visualisations.insert(visualisations.begin() + static_cast<long>(index), strip);
        strip->setHolder(this);
        strip->attachMenu(this, contextMenu);
        updateBackgroundShown();
    }
    void showNoteRange(int lowKey, int highKey) override
    {
        low = lowKey;
        high = highKey;
        Refresh(true);
    }
    void makeDrumTrack() override
    {
        channel = 9;
        patchName = "Drumset";
    }
    void updateBackgroundShown() override { backgroundShown = BackgroundLayer::anyShown(visualisations); }

    // Deletes a visualisation as the control dialog does.
    void deleteVisualisation(Visualisation* visualisation)
    {
        releaseVisualisation(visualisation);
        delete visualisation;
        updateBackgroundShown();
    }

    TrackLabel* panel;
    Visualisation* editor;
    int low = 30;
    int high = 50;
    int channel = 0;
    std::string patchName;
    bool backgroundShown = false;

protected:
    void completePaintInfo(PaintInfo& info) const override
    {
        info.hasNoteRange = true;
        info.lowNote = low;
        info.highNote = high;
        info.rowHeight = static_cast<double>(info.height) / (high - low + 1);
    }
};

} // namespace drumtest
