#pragma once
// The arithmetic of the MIDI editor's mouse tools and keys, as functions of
// numbers: the note under the pointer, the zones of a note and of a
// placement, the axis of a Ctrl drag and the wheel's note-range steps.

class MidiEditMath {
public:
    // Where on a note the pointer is: its first third, second third or rest.
    enum class NoteZone { Head, Middle, Tail };
    // Where on a placement the pointer is: within 5 px of its left or right
    // edge, or between them.
    enum class PlacementPart { LeftEdge, RightEdge, Middle };
    // What a Ctrl drag moves: mostly horizontal time, mostly vertical pitch,
    // an exact diagonal neither.
    enum class DragAxis { Time, Pitch, Neither };

    static constexpr int edgePixels = 5;

    // The note under pixel row y of a track height pixels high showing
    // low..high: low + rows x ((height - y) / height) in single precision,
    // truncated. The top row (y = 0) is high, where that note is drawn (the
    // formula alone gives high + 1 there). The result is kept to 0..127, the
    // notes MIDI has, but not to the shown range: a drag beyond the window
    // reaches past it.
    static int mouseNote(int y, int height, int low, int high);

    static NoteZone noteZone(double t, double noteStart, double noteLength);
    // x: pointer pixel; start, end: the placement (seconds); spanStart and
    // pixelsPerSecond: the track's view.
    static PlacementPart placementPart(int x, double start, double end, double spanStart, double pixelsPerSecond);
    // dx, dy: the distances from the press (pixels, not negative).
    static DragAxis dragAxis(int dx, int dy);

    // Wheel rotation collected in accumulated; gives the whole notches it
    // now holds (up positive) and keeps the remainder, so that the small
    // rotations of smooth scrolling add up to a notch. A delta of 0 or less
    // counts nothing.
    static int wheelNotches(int& accumulated, int rotation, int delta);
    // The highest note of the range low..high moved by notches, one semitone
    // each, stopped where the range would leave 0..127.
    static int scrolledHighNote(int low, int high, int notches);
};
