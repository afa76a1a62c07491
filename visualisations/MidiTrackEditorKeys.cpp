// The MIDI editor's input: key commands, the clipboard, the mouse preview
// and wheel, the routing of mouse events to the tools, and the window
// services the tools share.

#include "visualisations/MidiEditMath.h"
#include "visualisations/MidiTrackEditor.h"
#include "visualisations/MouseInfo.h"
#include "visualisations/NoteRollView.h"
#include "visualisations/RulerVis.h"
#include "visualisations/TrackView.h"

#include "model/MidiDataTrack.h"
#include "model/Project.h"

#include <wx/cursor.h>
#include <wx/event.h>
#include <wx/window.h>

#include <cstdint>

namespace {

constexpr int backspaceKey = 8;
constexpr int copyKey = 'c';
constexpr int pasteKey = 'v';

} // namespace

// --- window services ---------------------------------------------------------------

NoteRollView* MidiTrackEditor::noteView() const
{
    return dynamic_cast<NoteRollView*>(track);
}

double MidiTrackEditor::snap(double t) const
{
    RulerVis* ruler = track ? track->getRuler() : nullptr;
    return ruler && ruler->getSnap() ? ruler->nearestMark(t) : t;
}

void MidiTrackEditor::setCursor(int stockCursor)
{
    if (track)
        track->getWindow()->SetCursor(wxCursor(static_cast<wxStockCursor>(stockCursor)));
}

void MidiTrackEditor::captureMouse()
{
    if (track && !track->getWindow()->HasCapture())
        track->getWindow()->CaptureMouse();
    mouseCaptured = true;
}

void MidiTrackEditor::releaseMouse()
{
    if (track && track->getWindow()->HasCapture())
        track->getWindow()->ReleaseMouse();
    mouseCaptured = false;
}

void MidiTrackEditor::refresh()
{
    if (track)
        track->getWindow()->Refresh(true);
}

void MidiTrackEditor::beginGesture()
{
    // A press whose release never came ends that gesture first.
    endGesture();
    gestureStart = dataTrack ? dataTrack->editableContent() : std::string();
    gestureOpen = true;
}

void MidiTrackEditor::endGesture()
{
    if (!gestureOpen)
        return;
    gestureOpen = false;
    countIfChanged(gestureStart);
    gestureStart.clear();
}

bool MidiTrackEditor::countIfChanged(const std::string& before)
{
    if (!dataTrack || dataTrack->editableContent() == before)
        return false;
    Project::markCurrentChanged();
    return true;
}

// A drag whose release never arrived (a menu or dialog took the pointer, the
// grab was lost, the tool changed by a key) must not leave a state that the
// next tool reports as an error on every event.
void MidiTrackEditor::resetTool()
{
    endGesture();
    releaseMouse();
    toolState = 0;
    resizeTaken = false;
    lastCornerX = -99;
    lastCornerY = -99;
    if (NoteRollView* view = noteView(); view) {
        view->clearSelection();
        setCursor(wxCURSOR_ARROW);
        refresh();
    }
}

void MidiTrackEditor::onMouseCaptureLost(wxMouseCaptureLostEvent&)
{
    // The capture is gone already; only the flag is stale.
    mouseCaptured = false;
    resetTool();
}

// --- keys ----------------------------------------------------------------------------

void MidiTrackEditor::onChar(wxKeyEvent& event)
{
    const ViewShell* shell = ViewShell::get();
    const int tool = shell ? shell->getTool() : ViewShell::SegmentTool;
    const bool plain = !event.ControlDown() && !event.ShiftDown() && !event.AltDown() && !event.MetaDown();
    keyCommand(tool, event.GetKeyCode(), plain);
    event.Skip();
}

bool MidiTrackEditor::keyCommand(int tool, int code, bool plain)
{
    if (!dataTrack)
        return false;
    // A key never changes something and changes it back, so the stamp tells
    // an edit without copying the row (a million notes twice a key).
    const std::uint64_t before = dataTrack->getChangeStamp();
    if (tool == ViewShell::SelectTool)
        noteKey(code, plain);
    else if (tool == ViewShell::SegmentTool)
        segmentKey(code, plain);
    if (dataTrack->getChangeStamp() == before)
        return false;
    Project::markCurrentChanged();
    return true;
}

bool MidiTrackEditor::noteKey(int code, bool plain)
{
    if (code == backspaceKey && plain) {
        dataTrack->deleteSelectedNotes();
        refresh();
        return true;
    }
    if (code == copyKey) {
        clipboard = dataTrack->copySelectedNotes();
        return false;
    }
    if (code == pasteKey) {
        const bool pasted = pasteNotes();
        refresh();
        return pasted;
    }
    return false;
}

bool MidiTrackEditor::segmentKey(int code, bool plain)
{
    Project* project = Project::getCurrent();
    if (code == backspaceKey && plain) {
        dataTrack->deleteSelectedSegments();
        if (project)
            project->updateLength();
        refresh();
        return true;
    }
    if (code == copyKey) {
        if (!recentPlacements.empty())
            copiedPlacement = recentPlacements.front();
        return false;
    }
    if (code == pasteKey) {
        const size_t before = dataTrack->getPlacements().size();
        dataTrack->linkSegment(copiedPlacement, project ? project->getPlayPosition() : 0.0);
        if (project)
            project->updateLength();
        const bool placed = dataTrack->getPlacements().size() != before;
        refresh();
        return placed;
    }
    return false;
}

bool MidiTrackEditor::pasteNotes()
{
    if (clipboard.empty())
        return false;
    Project* project = Project::getCurrent();
    const double p = project ? project->getPlayPosition() : 0.0;
    const int id = placementAt(p);
    if (id < 0) {
        dataTrack->createSegment(clipboard, p);
        if (project)
            project->updateLength();
    } else {
        for (const Note& note : clipboard)
            dataTrack->addNote(id, p + note.start, note.end - note.start, note.pitch, note.velocity, false);
    }
    return true;
}

// --- mouse ---------------------------------------------------------------------------

void MidiTrackEditor::previewMouse(const MouseInfo& info)
{
    noteUnderMouse = info.note;
    NoteRollView* view = noteView();
    if (!view || !info.event)
        return;
    view->highlightNote(info.note);
    if (info.event->LeftIsDown())
        view->playNote();
    if (info.event->GetEventType() == wxEVT_MOUSEWHEEL && info.event->GetWheelAxis() == wxMOUSE_WHEEL_VERTICAL) {
        const int notches =
            MidiEditMath::wheelNotches(wheelRotation, info.event->GetWheelRotation(), info.event->GetWheelDelta());
        const int high = MidiEditMath::scrolledHighNote(view->getLowNote(), view->getHighNote(), notches);
        // The track counts a change of its range itself.
        if (high != view->getHighNote())
            view->scrollNoteRange(high);
    }
}

void MidiTrackEditor::onMouse(MouseInfo& info)
{
    // The listener resets on a tool change; this catches a change made
    // without telling the listeners.
    if (info.tool != lastTool) {
        if (lastTool != -1 && toolState != 0)
            resetTool();
        lastTool = info.tool;
    }
    // The key commands reach the editor through the track window: a press
    // gives it the keyboard.
    if (track && info.event && info.event->LeftDown())
        track->getWindow()->SetFocus();
    previewMouse(info);
    if (!dataTrack || !info.event)
        return;
    if (info.event->LeftDown())
        beginGesture();
    switch (info.tool) {
    case ViewShell::SelectTool: selectToolMouse(info); break;
    case ViewShell::PenTool: noteToolMouse(info); break;
    case ViewShell::SegmentTool: segmentToolMouse(info); break;
    default: break;
    }
    if (info.event->LeftUp())
        endGesture();
}
