#pragma once
// The piano-key strip at the right edge of a MIDI track's panel: one key per
// shown note, level with the track's note rows (it draws for the track
// window's client height, not its own), the note under the pointer marked
// grey, "C3".."C6" on the keys of notes 48, 60, 72 and 84. A click, or a
// drag with the left button held, previews the note under the pointer
// (MidiPreview); no note-off follows (playback silences sounding notes at
// its next seek, stop or pause).
//
// A child of the main window placed in the panel's top row; the panel's
// controls go with the track row. GUI thread only.

#include <wx/window.h>

class MidiTrack;
class wxMouseEvent;
class wxPaintEvent;
class wxSizeEvent;

class MidiKeyboard : public wxWindow {
public:
    MidiKeyboard(wxWindow* parent, MidiTrack* track);

    // The note under the pointer, -1 for none.
    void setHighlightedNote(int note) { highlighted = note; }
    int getHighlightedNote() const { return highlighted; }
    // Sends a note-on for the highlighted note on the channel of the track's
    // data, velocity volume x 127; nothing outside 0..127.
    void preview();

    // Draws the keys for a strip width wide and a track height tall; stores
    // the range, width and height the pointer is measured with.
    void drawKeys(wxDC& dc, int width, int height);

    // The note under a pointer at y (pixels) for the stored height and range:
    // (height - y) / height x (high - low + 1) + low in single precision,
    // truncated, as a signed 8-bit value.
    static int noteAt(int y, int height, int low, int high);

    void onPaint(wxPaintEvent& event);
    void onSize(wxSizeEvent& event);
    void onLeftDown(wxMouseEvent& event);
    void onMotion(wxMouseEvent& event);

private:
    int width = 0;
    int height = 0;
    int highest = 0;
    int lowest = 0;
    int highlighted = -1;
    MidiTrack* track;
};
