#pragma once
// The thin bar under a track window and under its panel; dragging it
// changes the height of its track. A child of the main window, created
// hidden when its row is first shown; the main window shows it with its row.

#include <wx/window.h>

class Track;

class TrackSpacerWindow : public wxWindow {
public:
    // The size it is made with: the column stretches it across.
    static constexpr int width = 10;
    static constexpr int height = 3;

    explicit TrackSpacerWindow(Track* track);

    Track* getTrack() const { return track; }
    bool isDragging() const { return dragging; }

    void onMouse(wxMouseEvent& event);
    void onCaptureLost(wxMouseCaptureLostEvent& event);

private:
    Track* track;
    bool dragging = false;
    int dragStartY = 0; // reference y of the next drag step, in the spacer's coordinates
};
