#pragma once
// What the MIDI editor uses of the piano-roll track it edits, beyond
// TrackView: the shown note range, the rubber-band rectangle and the panel's
// keyboard. MidiTrack implements it; the editor finds it on its TrackView and
// does without on other tracks.
//
// GUI thread only.

class NoteRollView {
public:
    virtual ~NoteRollView() = default;

    virtual int getLowNote() const = 0;
    virtual int getHighNote() const = 0;
    // Moves the range to end at high, keeping its size; repaints.
    virtual void scrollNoteRange(int high) = 0;
    // The rubber band: times in seconds, y in pixels; redrawn by every paint
    // until cleared.
    virtual void drawSelection(double t0, double t1, int y0, int y1) = 0;
    virtual void clearSelection() = 0;
    // The note under the pointer on the panel's keyboard, and its preview.
    virtual void highlightNote(int note) = 0;
    virtual void playNote() = 0;
};
