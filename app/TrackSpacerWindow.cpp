/*
 * Turns vertical drags on a spacer into height changes of its track. A left press captures the
 * mouse and records y. Each motion with the button held sets a new height and lays the main window
 * out again. Release or capture loss ends the drag.
 */
#include "app/TrackSpacerWindow.h"

#include "app/MainFrame.h"
#include "app/RowLayout.h"
#include "tracks/Track.h"

TrackSpacerWindow::TrackSpacerWindow(Track* track) : track(track)
{
    // Hidden before it is made, as the track windows are.
    Hide();
    Create(MainFrame::get(), wxID_ANY, wxDefaultPosition, wxSize(width, height), 0, "panel");
    SetCursor(wxCursor(wxCURSOR_SIZENS));
    Bind(wxEVT_MOTION, &TrackSpacerWindow::onMouse, this);
    Bind(wxEVT_LEFT_DOWN, &TrackSpacerWindow::onMouse, this);
    Bind(wxEVT_LEFT_UP, &TrackSpacerWindow::onMouse, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &TrackSpacerWindow::onCaptureLost, this);
}

void TrackSpacerWindow::onMouse(wxMouseEvent& event)
{
    auto* frame = static_cast<MainFrame*>(GetParent());
    if (event.LeftIsDown() && dragging) {
        const int dy = event.GetY() - dragStartY;
        // The offset since the last step is added to the current preferred height, so the steps
        // accumulate rather than replaying from the press.
        track->setPreferredHeight(draggedRowHeight(track->getPreferredHeight(), dy, frame->getYScale()));
        frame->layoutTracks();
        // The relayout moved this spacer to the pointer.
        dragStartY = 0;
    } else if (event.LeftDown()) {
        CaptureMouse();
        dragging = true;
        dragStartY = event.GetY();
    } else if (event.LeftUp()) {
        if (HasCapture())
            ReleaseMouse();
        dragging = false;
        dragStartY = 0;
    }
}

void TrackSpacerWindow::onCaptureLost(wxMouseCaptureLostEvent&)
{
    dragging = false;
    dragStartY = 0;
}
