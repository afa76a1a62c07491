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
// note fields, which MIDI tracks fill).
//
// Editing (MidiTrackEditorKeys.cpp, MidiTrackEditorTools.cpp): keys act
// under the Select tool on the selected notes and under the Segment tool on
// the selected placements (delete, copy to the editor's own clipboard,
// paste at the play position). Where placements overlap, the tools and keys
// act on the one drawn on top (placementAt). Every mouse event highlights
// the note under the pointer on the panel's keyboard (previewed while the
// left button is held), the wheel scrolls the note range, and the event goes
// to the mouse tool of the current edit tool: Select to the selection tool,
// Pen to the note tool, Segment to the segment tool. The three tools share toolState;
// a change of edit tool ends any drag the old tool left standing.
//
// Only a change of what a save writes counts as an edit of the project: a
// key command when the data differs after it, a mouse gesture (press to
// release, or to a lost drag) when the data differs at its end from its
// start. A deletion with nothing selected, a click that selects what was
// selected, or a drag back to where it began changes nothing.
//
// GUI thread only.

#include "model/Note.h"
#include "visualisations/ViewShell.h"
#include "visualisations/Visualisation.h"

#include <wx/brush.h>

#include <array>
#include <string>
#include <vector>

class MidiDataTrack;
class NoteRollView;
class wxMouseCaptureLostEvent;
struct SegmentSpan;

class MidiTrackEditor : public Visualisation, private ViewShell::ToolListener {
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
    // Keys: the command of the current edit tool (keyCommand).
    void onChar(wxKeyEvent& event) override;
    // Highlight, preview and wheel, then the current tool's handler.
    void onMouse(MouseInfo& info) override;
    // The editor adds no menu entry.
    void attachMenu(TrackView* owner, wxMenu* contextMenu) override;
    // Ends a drag: state 0, capture released, arrow cursor, no rubber band.
    void onMouseCaptureLost(wxMouseCaptureLostEvent& event);
    void resetTool();

    // --- keys ---------------------------------------------------------------
    // code: the key event's character code; plain: none of Ctrl, Shift, Alt
    // and Meta held. Under Select the note keys, under Segment the segment
    // keys, under Pen nothing. True when the data changed, which then counts
    // as an edit.
    bool keyCommand(int tool, int code, bool plain);
    // The commands themselves (they count nothing as an edit).
    bool noteKey(int code, bool plain);
    bool segmentKey(int code, bool plain);
    // The clipboard at the play position: into the placement there, else as
    // a new segment. True when something was pasted.
    bool pasteNotes();
    const std::vector<Note>& getClipboard() const { return clipboard; }
    int getCopiedPlacement() const { return copiedPlacement; }

    // --- mouse tools ----------------------------------------------------------
    void noteToolMouse(const MouseInfo& info);
    void noteToolIdle(const MouseInfo& info);
    void selectToolMouse(const MouseInfo& info);
    void selectToolIdle(const MouseInfo& info);
    void segmentToolMouse(const MouseInfo& info);
    void segmentToolIdle(const MouseInfo& info);
    // Moves id to the front of the recency list.
    void touchPlacement(int id);
    int getToolState() const { return toolState; }
    bool isMouseCaptured() const { return mouseCaptured; }
    int getNoteUnderMouse() const { return noteUnderMouse; }

    // Placement ids, most recently used first (each at most once).
    const std::vector<int>& getRecentPlacements() const { return recentPlacements; }
    void setRecentPlacements(const std::vector<int>& ids) { recentPlacements = ids; }
    // Stable: placements outside the list first in their given order, then
    // the listed ones from the least to the most recently used.
    static void sortByRecency(std::vector<SegmentSpan>& spans, const std::vector<int>& recent);
    // The mouse tools and the keys act on what is drawn on top: of the
    // placements covering the time, the one drawn last; noPlacement when none.
    int placementAt(double time) const;
    // Of the placement ids covering a time, in the data's order, the one the
    // drawing puts last: the most recently used, else the last of them.
    static int topPlacement(const std::vector<int>& covering, const std::vector<int>& recent);

    // The velocity brushes: entry i has the colour RGB(22, i / 2, i); a note
    // of velocity v uses entry 2 x clamp(v, 0, 127).
    static int brushIndex(int velocity);
    const wxBrush& getSolidBrush(int index) const { return solidBrushes[static_cast<size_t>(index)]; }
    const wxBrush& getHatchedBrush(int index) const { return hatchedBrushes[static_cast<size_t>(index)]; }

    void serialize(std::ostream& out) const override;
    void serialize(std::istream& in) override;
    static Serializable* create(std::istream& in);
    // Refuses an editor that is not its track's own (another in its list):
    // the track's MIDI data must be the editor's.
    void checkOwners() const override;
    // Lets go of the data track (the refused load discards it on its own).
    void discardAfterFailedLoad() override;

private:
    void bindCaptureLost();
    void makeBrushes();
    void editToolChanged() override { resetTool(); }
    NoteRollView* noteView() const;
    void previewMouse(const MouseInfo& info);
    double snap(double t) const;
    void setCursor(int stockCursor);
    void captureMouse();
    void releaseMouse();
    void refresh();
    // A mouse gesture: the data at the press, compared at the end.
    void beginGesture();
    void endGesture();
    // An edit of the project when the data is no longer what before holds.
    bool countIfChanged(const std::string& before);
    void moveSetUp(const MouseInfo& info);

    signed char noteUnderMouse = -1;
    bool mouseCaptured = false;
    MidiDataTrack* dataTrack = nullptr;
    // The data's content (MidiDataTrack::editableContent) at the press of
    // the gesture under way.
    bool gestureOpen = false;
    std::string gestureStart;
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
    // The edit tool of the last mouse event (-1 before the first).
    int lastTool = -1;
    // Wheel rotation short of a whole notch.
    int wheelRotation = 0;
    // The rubber band's corner drawn last.
    int lastCornerX = -99;
    int lastCornerY = -99;
    // The note a tail resize follows, taken at the drag's first event.
    bool resizeTaken = false;
    int resizePlacement = noPlacement;
    int resizeNote = -1;
    double resizeEnd = 0.0;
    std::array<wxBrush, 256> solidBrushes;
    std::array<wxBrush, 256> hatchedBrushes;
};
