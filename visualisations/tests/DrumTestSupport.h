#pragma once
// Shared by the drum tests: made-up band signals, the levels a strip should
// show, rows of a rendered track, and a stand-in for the MIDI track window (a
// track showing a note range, with a control panel, a "note editor" that
// paints one red note and the drum-track operations the dialog and the strips
// use).

#include "model/MeterResult.h"
#include "model/Project.h"
#include "model/Serialize.h"
#include "tracks/Track.h"
#include "tracks/TrackLabel.h"
#include "visualisations/AccentColumns.h"
#include "visualisations/BackgroundLayer.h"
#include "visualisations/DrumPresets.h"
#include "visualisations/Drumtrans.h"
#include "visualisations/DrumTrackHost.h"
#include "visualisations/PaintInfo.h"
#include "visualisations/Visualisation.h"

#include <wx/button.h>
#include <wx/dc.h>
#include <wx/image.h>
#include <wx/sizer.h>
#include <wx/weakref.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace drumtest {

// Made-up band signals, 1000 frames: bands 0-2 count 0..9 over and over,
// bands 5-12 count 0..6, every other band 0; band 36 empty, as an analysis
// leaves it.
inline MeterResult* madeUpMeter()
{
    auto* result = new MeterResult;
    result->bars = new std::vector<double>{0.5, 2.5};
    result->beats = new std::vector<double>{0.5, 1.0, 1.5, 2.0, 2.5};
    result->tatums = new std::vector<double>{0.5, 0.75, 1.0};
    result->bandAccents = new std::vector<std::vector<double>*>;
    for (int band = 0; band < 37; ++band) {
        auto* signal = new std::vector<double>;
        if (band < 36)
            for (int frame = 0; frame < 1000; ++frame)
                signal->push_back(band < 3 ? frame % 10 : (band >= 5 && band <= 12 ? frame % 7 : 0));
        result->bandAccents->push_back(signal);
    }
    return result;
}

// The levels a strip with these weights shows in its columns 0..width-1 at
// one frame per column from frame 0, computed from the project's signals.
inline std::vector<std::uint8_t> expectedLevels(const Project* project, const std::vector<double>& weights, int width)
{
    std::vector<const std::vector<double>*> signals;
    for (unsigned band = 0; band < 37; ++band)
        signals.push_back(project->bandAccentSignal(band));
    std::vector<double> values = weightedStrip(signals, weights);
    normaliseStrip(values);
    return stripColumnLevels(values, frameMapping(bandAccentFrameRate, 0.0, bandAccentFrameRate), width);
}

inline std::vector<int> rowLevels(const wxImage& image, int y, int width)
{
    std::vector<int> levels;
    for (int x = 0; x < width; ++x)
        levels.push_back(image.GetRed(x, y));
    return levels;
}

// Where two rows of levels differ, for the failure message.
inline std::string differences(const std::vector<int>& a, const std::vector<int>& b)
{
    std::string text;
    for (size_t x = 0; x < a.size() && x < b.size(); ++x)
        if (a[x] != b[x])
            text += std::to_string(x) + ": " + std::to_string(a[x]) + "/" + std::to_string(b[x]) + " ";
    return text;
}

// A row's levels with the columns of the stand-in's note (100 to 119) left out.
inline std::vector<int> withNote(std::vector<int> levels)
{
    for (int x = 100; x < 120 && x < static_cast<int>(levels.size()); ++x)
        levels[x] = -1;
    return levels;
}

inline std::vector<int> asInts(const std::vector<std::uint8_t>& levels)
{
    return std::vector<int>(levels.begin(), levels.end());
}

inline bool isRed(const wxImage& image, int x, int y)
{
    return image.GetRed(x, y) == 255 && image.GetGreen(x, y) == 0 && image.GetBlue(x, y) == 0;
}

inline int checkBoxOf(int key)
{
    for (int row = 1; row < drumPresetCount(); ++row)
        if (drumPresets()[row].key == key)
            return row - 1;
    return -1;
}

inline std::vector<Drumtrans*> stripsOf(const Track* track)
{
    std::vector<Drumtrans*> strips;
    for (Visualisation* visualisation : track->getVisualisations())
        if (auto* strip = dynamic_cast<Drumtrans*>(visualisation))
            strips.push_back(strip);
    return strips;
}

// The windows in the strip's control group, top to bottom, held weakly so
// that a test can see them go.
inline std::vector<wxWeakRef<wxWindow>> groupWindows(const Drumtrans* strip)
{
    std::vector<wxWeakRef<wxWindow>> windows;
    std::vector<wxSizer*> pending{strip->getGroup().getSizer()};
    while (!pending.empty()) {
        wxSizer* sizer = pending.front();
        pending.erase(pending.begin());
        for (wxSizerItem* item : sizer->GetChildren()) {
            if (item->GetWindow())
                windows.emplace_back(item->GetWindow());
            else if (item->GetSizer())
                pending.push_back(item->GetSizer());
        }
    }
    return windows;
}

// The strip's button with the text, or null.
inline wxButton* groupButton(const Drumtrans* strip, const wxString& text)
{
    for (wxWindow* window : groupWindows(strip))
        if (auto* button = dynamic_cast<wxButton*>(window))
            if (button->GetLabel() == text)
                return button;
    return nullptr;
}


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
