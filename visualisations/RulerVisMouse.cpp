// RulerVis: dragging on the ruler scrolls and zooms the span; a double click
// seeks, a shift release moves the play cursor.
#include "visualisations/RulerVis.h"

#include "visualisations/MouseInfo.h"
#include "visualisations/RulerDrag.h"
#include "visualisations/TrackView.h"
#include "visualisations/Transport.h"
#include "visualisations/ViewShell.h"

#include <wx/window.h>

// One drag happens at a time, on whichever ruler.
int RulerVis::dragAnchorX = 0;
int RulerVis::dragAnchorY = 0;
bool RulerVis::skipNextMotion = false;

void RulerVis::connectCaptureLost()
{
    // The track's own window is bound once. Captures on other windows bind and unbind their
    // handler per drag.
    track->getWindow()->Bind(wxEVT_MOUSE_CAPTURE_LOST, &RulerVis::onMouseCaptureLost, this);
}

// --- mouse -------------------------------------------------------------------

void RulerVis::onMouse(MouseInfo& info)
{
    wxMouseEvent* event = info.event;
    if (!event)
        return;
    // Capture, warp and release act on the window the event came from.
    wxWindow* window = wxDynamicCast(event->GetEventObject(), wxWindow);
    if (!window)
        window = track ? track->getWindow() : nullptr;

    // A double click seeks the transport to the clicked time, and then handling continues with the
    // checks below.
    if (event->ButtonDClick()) {
        ViewShell* shell = ViewShell::get();
        if (Transport* transport = shell ? shell->getTransport() : nullptr)
            transport->seek(info.time);
    }

    if (event->LeftUp()) {
        dragging = false;
        // A release may come without a press on this ruler (pressed elsewhere).
        releaseCapture();
        if (event->ShiftDown()) {
            // The loop runs over a copy, so a change to the user list during setPlayCursor does
            // not disturb it.
            std::vector<TrackView*> users = userTracks;
            for (TrackView* user : users)
                user->setPlayCursor(info.time, -1);
            propagateSpan();
        }
        zooming = false;
        return;
    }

    // This is checked after the release, so a release is never skipped. The event after a warp
    // back to the anchor is dropped so that it does not count as a drag step.
    if (skipNextMotion) {
        skipNextMotion = false;
        return;
    }

    if (event->LeftDown()) {
        dragAnchorX = info.x;
        dragAnchorY = info.y;
        // Capturing only when the window does not already hold the mouse keeps each capture
        // matched by the one release in releaseCapture.
        if (window && !window->HasCapture()) {
            window->CaptureMouse();
            captureWindow = window;
            if (!track || window != track->getWindow())
                window->Bind(wxEVT_MOUSE_CAPTURE_LOST, &RulerVis::onMouseCaptureLost, this);
        }
        return;
    }

    if (!event->LeftIsDown())
        return;

    dragging = true;
    const bool shift = event->ShiftDown();
    // Zooming stays set from the first unshifted motion until the release, even if shift is
    // pressed later.
    if (!shift)
        zooming = true;
    // Distances are measured from the press position, because the pointer is returned there after
    // every applied step.
    RulerDragStep step = rulerDragStep(dragAnchorX, dragAnchorY, info.x, info.y, info.time, info.width,
                                       info.spanStart, info.spanEnd, info.pixelsPerSecond, shift);
    if (!step.apply)
        return;
    spanStart = step.start;
    spanEnd = step.end;
    propagateSpan();
    // Keeps the project's scroll and zoom controls showing the new span.
    if (ViewShell* shell = ViewShell::get())
        shell->setTimeScaleControls(spanStart, spanEnd);
    skipNextMotion = true;
    if (window)
        window->WarpPointer(dragAnchorX, dragAnchorY);
}

void RulerVis::releaseCapture()
{
    if (!captureWindow)
        return;
    if (!track || captureWindow != track->getWindow())
        captureWindow->Unbind(wxEVT_MOUSE_CAPTURE_LOST, &RulerVis::onMouseCaptureLost, this);
    // The capture may already be gone, and this avoids releasing a mouse that is not held.
    if (captureWindow->HasCapture())
        captureWindow->ReleaseMouse();
    captureWindow = nullptr;
}

void RulerVis::onMouseCaptureLost(wxMouseCaptureLostEvent&)
{
    // A lost capture ends the drag. No release is needed; only the extra binding is removed.
    dragging = false;
    zooming = false;
    if (captureWindow && (!track || captureWindow != track->getWindow()))
        captureWindow->Unbind(wxEVT_MOUSE_CAPTURE_LOST, &RulerVis::onMouseCaptureLost, this);
    captureWindow = nullptr;
}
