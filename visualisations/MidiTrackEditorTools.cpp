// The MIDI editor's three mouse tools: the note tool (add, move, lengthen a
// note), the selection tool (select, rubber band, move, transpose, resize,
// duplicate, velocity) and the segment tool (move, resize, copy, add
// placements). Each runs once per mouse event; in state 0 its idle handler
// sets the cursor and starts a drag on a left press.

#include "visualisations/MidiEditMath.h"
#include "visualisations/MidiTrackEditor.h"
#include "visualisations/MouseInfo.h"
#include "visualisations/NoteRollView.h"

#include "model/MidiDataTrack.h"
#include "model/Project.h"

#include <wx/event.h>
#include <wx/intl.h>
#include <wx/log.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace {

// Lengths given to a note or segment that a press creates, before the drag sets their real end.
constexpr double newNoteLength = 0.1;   // seconds
constexpr double newSegmentLength = 0.1; // seconds
constexpr std::int8_t newNoteVelocity = 100;

// State numbers shared by the three tools.
enum ToolState {
    Idle = 0,
    MovingNote = 1, // note tool: the grabbed note; selection tool: the selection
    LengtheningNote = 3,
    LengtheningNewNote = 4,
    ResizingSelection = 5,
    MovingPlacement = 6,
    DraggingPlacementStart = 7,
    DraggingPlacementEnd = 8,
    DraggingNewPlacementEnd = 9,
    RubberBand = 10,
    VelocityDrag = 11,
};

// Clamps to the MIDI range 0..127, so a pointer above or below the keyboard still gives a valid
// pitch; for example 140 becomes 127.
std::int8_t pitchByte(int note)
{
    return static_cast<std::int8_t>(std::clamp(note, 0, 127));
}

} // namespace

// Keeps recentPlacements ordered from most recently used, each id at most once; negative ids (no
// placement) are ignored.
void MidiTrackEditor::touchPlacement(int id)
{
    if (id < 0)
        return;
    // Removes any earlier entry first so the id is not listed twice; touching 5 in [3, 5, 7] gives
    // [5, 3, 7].
    recentPlacements.erase(std::remove(recentPlacements.begin(), recentPlacements.end(), id),
                           recentPlacements.end());
    recentPlacements.insert(recentPlacements.begin(), id);
}

// --- note tool -------------------------------------------------------------------------

void MidiTrackEditor::noteToolMouse(const MouseInfo& info)
{
    const wxMouseEvent& event = *info.event;
    // A release ends any drag and returns before the state switch, so the release position itself
    // never moves or lengthens a note.
    if (event.LeftUp()) {
        toolState = Idle;
        return;
    }
    switch (toolState) {
    case Idle: noteToolIdle(info); return;
    case MovingNote: {
        bool moveTime = true;
        bool movePitch = true;
        // With Ctrl the drag keeps to one axis, chosen from the total pointer travel since the
        // press rather than the last step.
        if (event.ControlDown()) {
            moveTime = MidiEditMath::dragAxis(std::abs(pressX - info.x), std::abs(pressY - info.y)) ==
                       MidiEditMath::DragAxis::Time;
            movePitch = !moveTime;
        }
        // The new start is the old start plus the pointer's travel since noteAnchor; with start
        // 1.0, anchor 2.0 and pointer 2.3 the note goes to snap(1.3).
        if (moveTime)
            dataTrack->moveNote(placementId, noteId,
                                snap(dataTrack->getNoteStart(placementId, noteId) + info.time - noteAnchor));
        const NoteRollView* view = noteView();
        // Pitch follows the pointer only while it is inside the shown note range; without a note
        // roll view the pitch is left alone.
        if (movePitch && view && info.note >= view->getLowNote() && info.note <= view->getHighNote())
            dataTrack->setNotePitch(placementId, noteId, pitchByte(info.note));
        // The anchor moves to each event's snapped time, so the next event applies only the step
        // since this one.
        noteAnchor = snap(info.time);
        refresh();
        return;
    }
    case LengtheningNote:
    case LengtheningNewNote:
        // The end follows the snapped pointer time, both for a grabbed note's tail and for a note
        // just added by a press.
        dataTrack->setNoteEnd(placementId, noteId, snap(info.time));
        refresh();
        return;
    default: wxLogError(_("MidiTrackEditor tool state error. Shouldn't happen.")); return;
    }
}

void MidiTrackEditor::noteToolIdle(const MouseInfo& info)
{
    // Idle runs for every non-release event, so it sets the hover cursor even when no button is
    // pressed.
    const bool press = info.event->LeftDown();
    placementId = placementAt(info.time);
    noteId = dataTrack->findNoteIn(placementId, info.time, info.note);
    // A note under the pointer is moved, unless the pointer is in its tail zone, where a drag
    // lengthens it.
    if (noteId >= 0) {
        const auto zone = MidiEditMath::noteZone(info.time, dataTrack->getNoteStart(placementId, noteId),
                                                 dataTrack->getNoteLength(placementId, noteId));
        if (zone == MidiEditMath::NoteZone::Tail) {
            setCursor(wxCURSOR_SIZEWE);
            if (press)
                toolState = LengtheningNote;
        } else {
            setCursor(wxCURSOR_SIZING);
            if (press) {
                toolState = MovingNote;
                pressX = info.x;
                pressY = info.y;
                // Unsnapped here; MovingNote snaps it after the first step.
                noteAnchor = info.time;
            }
        }
    } else if (placementId >= 0) {
        setCursor(wxCURSOR_PENCIL);
        if (press) {
            // A press on empty space inside a placement adds a note at the snapped time, then
            // drags its end like a tail.
            noteId = dataTrack->addNote(placementId, snap(info.time), newNoteLength, pitchByte(info.note),
                                        newNoteVelocity, false);
            toolState = LengtheningNewNote;
            refresh();
        }
    } else {
        setCursor(wxCURSOR_ARROW);
    }
}

// --- selection tool ----------------------------------------------------------------------

void MidiTrackEditor::selectToolMouse(const MouseInfo& info)
{
    const wxMouseEvent& event = *info.event;
    const bool release = event.LeftUp();
    // On release the capture is dropped before the switch, so each state below still sees the
    // release and can finish with its position.
    if (release) {
        if (mouseCaptured)
            releaseMouse();
        setCursor(wxCURSOR_ARROW);
    }
    switch (toolState) {
    case Idle: selectToolIdle(info); return;
    case MovingNote: {
        if (release) {
            toolState = Idle;
        } else {
            // Keeps the offset between the press point and the selection's start; with the
            // selection at 1.0, a press at 1.5 and the pointer at 2.2, the target is snap(1.7).
            const double target = snap(info.time - (moveAnchor - selectionStart));
            if (event.ControlDown()) {
                switch (MidiEditMath::dragAxis(std::abs(pressX - info.x), std::abs(pressY - info.y))) {
                case MidiEditMath::DragAxis::Time:
                    // A time-only drag restores the pitch the selection had at the press, undoing
                    // any transposition from before Ctrl was held.
                    dataTrack->transposeSelectedTo(placementId, highestSelected);
                    dataTrack->moveSelectedNotes(placementId, target);
                    break;
                case MidiEditMath::DragAxis::Pitch:
                    dataTrack->moveSelectedNotes(placementId, selectionStart);
                    // Puts the highest selected note at its press pitch plus the pointer's pitch
                    // travel; with 64 highest, a press on 60 and the pointer on 62 it becomes 66.
                    dataTrack->transposeSelectedTo(placementId, info.note + highestSelected - movePitch);
                    break;
                case MidiEditMath::DragAxis::Neither: break;
                }
            } else {
                dataTrack->moveSelectedNotes(placementId, target);
                // Without Ctrl the pitch moves by the step since the last event, and pressPitch
                // follows so steps are not applied twice.
                dataTrack->transpose(placementId, info.note - pressPitch);
                pressPitch = info.note;
            }
        }
        refresh();
        return;
    }
    case ResizingSelection:
        // The grabbed note and its end are taken on the first event after the press and held for
        // the whole drag.
        if (!resizeTaken) {
            resizeTaken = true;
            resizePlacement = placementId;
            resizeNote = noteId;
            resizeEnd = dataTrack->getNoteStart(placementId, noteId) + dataTrack->getNoteLength(placementId, noteId);
        }
        // The grabbed note's end moves by the pointer's travel; with its end at 2.0, a press at
        // 1.9 and the pointer at 2.4, it goes to snap(2.5).
        dataTrack->resizeSelectedNotes(resizePlacement, resizeNote, snap(info.time - pressTime + resizeEnd));
        if (release) {
            resizeTaken = false;
            toolState = Idle;
        }
        refresh();
        return;
    case RubberBand:
        // The band is redrawn only when the corner has moved.
        if (info.x != lastCornerX || info.y != lastCornerY) {
            if (NoteRollView* view = noteView())
                view->drawSelection(pressTime, info.time, pressY, info.y);
            lastCornerX = info.x;
            lastCornerY = info.y;
        }
        if (release) {
            // Selects by the press time and pitch against the release time and pitch.
            dataTrack->selectNotes(placementId, pressTime, info.time, pressPitch, info.note);
            toolState = Idle;
            // Reset so the first event of the next band draws it.
            lastCornerX = -99;
            lastCornerY = -99;
            if (NoteRollView* view = noteView())
                view->clearSelection();
            refresh();
        }
        return;
    case VelocityDrag:
        if (release) {
            toolState = Idle;
        } else if (info.y != pressY) {
            // Each event changes velocity by the vertical pixels moved since the last one, clamped
            // to a signed byte; moving down gives a positive change.
            dataTrack->changeVelocity(placementId, static_cast<std::int8_t>(std::clamp(info.y - pressY, -128, 127)));
            pressY = info.y;
            refresh();
        }
        return;
    default: return;
    }
}

// Starts a move of the current selection, so callers must set the selection first; it records the
// press point, the selection's start and its highest pitch, which MovingNote measures from.
void MidiTrackEditor::moveSetUp(const MouseInfo& info)
{
    captureMouse();
    pressPitch = info.note;
    moveAnchor = info.time;
    pressX = info.x;
    pressY = info.y;
    movePitch = info.note;
    selectionStart = dataTrack->getSelectionStart();
    highestSelected = dataTrack->getHighestSelectedPitch();
    toolState = MovingNote;
}

void MidiTrackEditor::selectToolIdle(const MouseInfo& info)
{
    const wxMouseEvent& event = *info.event;
    const bool press = event.LeftDown();
    placementId = placementAt(info.time);
    noteId = dataTrack->findNoteIn(placementId, info.time, info.note);
    if (placementId < 0) {
        setCursor(wxCURSOR_ARROW);
        return;
    }
    if (noteId < 0) {
        setCursor(wxCURSOR_CROSS);
        if (press) {
            captureMouse();
            toolState = RubberBand;
            pressPitch = info.note;
            pressTime = info.time;
            pressX = info.x;
            pressY = info.y;
            // Shift keeps the current selection so the band adds to it.
            if (!event.ShiftDown()) {
                dataTrack->deselectAllNotes();
                refresh();
            }
        }
        return;
    }
    const bool selected = dataTrack->isNoteSelected(placementId, noteId);
    // Ctrl on a note starts a velocity drag without changing the selection.
    if (event.ControlDown()) {
        setCursor(wxCURSOR_SIZENS);
        if (press) {
            toolState = VelocityDrag;
            pressY = info.y;
        }
        return;
    }
    // Alt selects the grabbed note if needed, duplicates the selection and starts a move at once.
    if (event.AltDown()) {
        setCursor(wxCURSOR_SIZING);
        if (press) {
            if (!selected)
                dataTrack->setNoteSelected(placementId, noteId, true);
            dataTrack->duplicateSelectedNotes(placementId);
            moveSetUp(info);
            refresh();
        }
        return;
    }
    const auto zone = MidiEditMath::noteZone(info.time, dataTrack->getNoteStart(placementId, noteId),
                                             dataTrack->getNoteLength(placementId, noteId));
    if (zone != MidiEditMath::NoteZone::Tail) {
        setCursor(wxCURSOR_SIZING);
        if (press) {
            // A plain press on an unselected note replaces the selection, Shift adds to it, and
            // Shift on a selected note removes it; a move starts in each case.
            if (!selected) {
                if (!event.ShiftDown())
                    dataTrack->deselectAllNotes();
                dataTrack->setNoteSelected(placementId, noteId, true);
                refresh();
            } else if (event.ShiftDown()) {
                dataTrack->setNoteSelected(placementId, noteId, false);
                refresh();
            }
            moveSetUp(info);
        }
        return;
    }
    setCursor(wxCURSOR_SIZEWE);
    if (press) {
        // An unselected note becomes the only selection before its tail is dragged.
        if (!selected) {
            dataTrack->deselectAllNotes();
            dataTrack->setNoteSelected(placementId, noteId, true);
        }
        captureMouse();
        toolState = ResizingSelection;
        // Cleared so the first resize event reads this note's end.
        resizeTaken = false;
        pressTime = info.time;
    }
}

// --- segment tool --------------------------------------------------------------------------

void MidiTrackEditor::segmentToolMouse(const MouseInfo& info)
{
    const wxMouseEvent& event = *info.event;
    if (event.LeftUp()) {
        toolState = Idle;
        return;
    }
    // Every press, in any state, first updates the segment selection: without Shift only the
    // placement under the pointer stays selected.
    if (event.LeftDown()) {
        if (!event.ShiftDown())
            dataTrack->deselectAllSegments();
        const int pressed = placementAt(info.time);
        if (pressed >= 0)
            dataTrack->setSegmentSelected(pressed, true);
        refresh();
    }
    switch (toolState) {
    case Idle: segmentToolIdle(info); return;
    case MovingPlacement:
        // Moves by the step since the last event; segmentAnchor then follows the pointer.
        dataTrack->moveSegment(placementId, info.time - segmentAnchor);
        segmentAnchor = info.time;
        break;
    // Segment edges follow the raw pointer time, not a snapped one.
    case DraggingPlacementStart: dataTrack->setSegmentStart(placementId, info.time); break;
    case DraggingPlacementEnd:
    case DraggingNewPlacementEnd: dataTrack->setSegmentEnd(placementId, info.time); break;
    default: wxLogError(_("MidiTrackEditor segment tool state error. Shouldn't happen.")); return;
    }
    // Each change may move the last segment's end, so the project's length is updated after it;
    // Idle returns before this.
    if (Project* project = Project::getCurrent())
        project->updateLength();
    refresh();
}

void MidiTrackEditor::segmentToolIdle(const MouseInfo& info)
{
    const wxMouseEvent& event = *info.event;
    const bool press = event.LeftDown();
    placementId = placementAt(info.time);
    if (placementId < 0) {
        if (!press) {
            setCursor(wxCURSOR_PENCIL);
            return;
        }
        // A press outside every placement adds a segment there and drags its end.
        placementId = dataTrack->addEmptySegment(info.time, newSegmentLength);
        toolState = DraggingNewPlacementEnd;
        segmentAnchor = info.time;
        touchPlacement(placementId);
        dataTrack->setSegmentSelected(placementId, true);
        refresh();
        return;
    }
    // The placement's times and the pointer's pixel decide whether the left edge, right edge or
    // middle is under the pointer.
    switch (MidiEditMath::placementPart(info.x, dataTrack->getSegmentStart(placementId),
                                        dataTrack->getSegmentEnd(placementId), info.spanStart,
                                        info.pixelsPerSecond)) {
    case MidiEditMath::PlacementPart::LeftEdge:
        if (!press) {
            setCursor(wxCURSOR_POINT_LEFT);
            return;
        }
        toolState = DraggingPlacementStart;
        touchPlacement(placementId);
        return;
    case MidiEditMath::PlacementPart::RightEdge:
        if (!press) {
            setCursor(wxCURSOR_POINT_RIGHT);
            return;
        }
        toolState = DraggingPlacementEnd;
        touchPlacement(placementId);
        return;
    case MidiEditMath::PlacementPart::Middle:
        if (!press) {
            setCursor(wxCURSOR_SIZEWE);
            return;
        }
        if (event.AltDown()) {
            // Alt drags a copy, leaving the original in place.
            placementId = dataTrack->copySegment(placementId);
        }
        toolState = MovingPlacement;
        segmentAnchor = info.time;
        touchPlacement(placementId);
        return;
    }
}
