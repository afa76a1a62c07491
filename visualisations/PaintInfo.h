#pragma once
// What a track hands to each of its visualisations for one paint: where to
// draw, how big the track is and which time span it shows.

class wxDC;

struct PaintInfo {
    wxDC* dc = nullptr;            // the paint's drawing context (null in a MouseInfo)
    int width = 0;                 // client size in pixels
    int height = 0;
    double spanStart = 0.0;        // the shown time span, seconds
    double spanEnd = 0.0;
    double pixelsPerSecond = 0.0;  // width / (spanEnd - spanStart)
    double rowHeight = 0.0;        // MIDI tracks: height / (highNote - lowNote + 1)
    int highNote = 0;              // MIDI tracks: highest and lowest note shown
    int lowNote = 0;
    bool hasNoteRange = false;     // the note fields are filled (MIDI tracks only)
    bool backgroundShown = false;  // MIDI tracks: an opaque view lies under the notes
    bool rulerZooming = false;     // the track's ruler is in a zooming drag
};
