#pragma once
// The piano-roll editor of a MIDI track, and the owner of the track's MIDI
// data (MidiDataTrack): deleting the editor deletes the data track.
//
// It draws every placement that overlaps the visible span as a frame over
// the track's full height with its notes inside, coloured by velocity and
// hatched when selected; the most recently used placement is drawn last, on
// top. Only the placements overlapping the span are fetched from the data,
// and of each only the notes inside it.
//
// The note range and the background flag come with the paint (PaintInfo's
// note fields, which MIDI tracks fill). Keys, mouse tools and the clipboard
// plug into onChar and onMouse (the edit tool arrives as MouseInfo::tool);
// the fields they work with are here already.
//
// GUI thread only.

#include "model/Note.h"
#include "visualisations/Visualisation.h"

#include <wx/brush.h>

#include <array>
#include <vector>

class MidiDataTrack;
class wxMouseCaptureLostEvent;
struct SegmentSpan;

class MidiTrackEditor : public Visualisation {
public:
    // The placement ids no placement has (the copied placement at first).
    static constexpr int noPlacement = -1;

    // track and data may be null (the project-file factory); the editor owns
    // data.
    MidiTrackEditor(TrackView* track, MidiDataTrack* data);
    ~MidiTrackEditor() override;

    MidiDataTrack* getMidiDataTrack() const { return dataTrack; }

    void draw(const PaintInfo& info) override;
    // One placement: its frame, then its notes inside the span.
    void drawPlacement(const SegmentSpan& span, const PaintInfo& info);
    // Keys and mouse go to the editing tools once they exist; nothing yet.
    void onChar(wxKeyEvent& event) override;
    void onMouse(MouseInfo& info) override;
    // The editor adds no menu entry.
    void attachMenu(TrackView* owner, wxMenu* contextMenu) override;
    void onMouseCaptureLost(wxMouseCaptureLostEvent& event);

    // Placement ids, most recently used first (each at most once).
    const std::vector<int>& getRecentPlacements() const { return recentPlacements; }
    void setRecentPlacements(const std::vector<int>& ids) { recentPlacements = ids; }
    // Stable: placements outside the list first in their given order, then
    // the listed ones from the least to the most recently used.
    static void sortByRecency(std::vector<SegmentSpan>& spans, const std::vector<int>& recent);

    // The velocity brushes: entry i has the colour RGB(22, i / 2, i); a note
    // of velocity v uses entry 2 x clamp(v, 0, 127).
    static int brushIndex(int velocity);
    const wxBrush& getSolidBrush(int index) const { return solidBrushes[static_cast<size_t>(index)]; }
    const wxBrush& getHatchedBrush(int index) const { return hatchedBrushes[static_cast<size_t>(index)]; }

    void serialize(std::ostream& out) const override;
    void serialize(std::istream& in) override;
    static Serializable* create(std::istream& in);
    // Lets go of the data track (the refused load discards it on its own).
    void discardAfterFailedLoad() override;

private:
    void bindCaptureLost();
    void makeBrushes();

    signed char noteUnderMouse = -1;
    bool mouseCaptured = false;
    MidiDataTrack* dataTrack = nullptr;
    std::vector<int> recentPlacements;
    // What the editing tools work with (keys, mouse tools, clipboard).
    std::vector<Note> clipboard;
    int copiedPlacement = noPlacement;
    int toolState = 0;
    int pressX = 0;
    int pressY = 0;
    int pressPitch = 0;
    double pressTime = 0.0;
    int placementId = noPlacement;
    int noteId = -1;
    double noteAnchor = 0.0;
    double segmentAnchor = 0.0;
    double moveAnchor = 0.0;
    double selectionStart = 0.0;
    int movePitch = 0;
    int highestSelected = 0;
    std::array<wxBrush, 256> solidBrushes;
    std::array<wxBrush, 256> hatchedBrushes;
};
