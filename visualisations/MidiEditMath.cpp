/*
 * Pure arithmetic for the MIDI editor's pointer and wheel handling, with no window or data access,
 * so each function maps numbers straight to a result. wheelNotches is the only one that keeps
 * state, and that state lives in the caller's accumulator between calls.
 */
#include "visualisations/MidiEditMath.h"

#include <algorithm>

int MidiEditMath::mouseNote(int y, int height, int low, int high)
{
    int note = high;
    // Both y = 0 and a height of 0 or less leave the result at high. Example: low 60, high 71,
    // height 120 and y 60 give rows 12 and fraction 0.5, so the value is 66.
    if (y != 0 && height > 0) {
        const float rows = static_cast<float>(high - low + 1);
        const float fraction = static_cast<float>(height - y) / static_cast<float>(height);
        const float value = static_cast<float>(low) + rows * fraction;
        // Far outside the window the float would not fit an int.
        note = value < -1.0e6f ? -1 : value > 1.0e6f ? 128 : static_cast<int>(value);
    }
    return std::clamp(note, 0, 127);
}

MidiEditMath::NoteZone MidiEditMath::noteZone(double t, double noteStart, double noteLength)
{
    // The length is split into thirds. Start 1.0 and length 0.6 give Head before 1.2, Middle
    // before 1.4, and Tail from 1.4 on.
    if (t < noteStart + noteLength / 3.0)
        return NoteZone::Head;
    if (t < noteStart + 2.0 * noteLength / 3.0)
        return NoteZone::Middle;
    return NoteZone::Tail;
}

MidiEditMath::PlacementPart MidiEditMath::placementPart(int x, double start, double end, double spanStart,
                                                        double pixelsPerSecond)
{
    // Placements far outside the view would overflow int.
    const auto pixel = [&](double time) {
        const double value = (time - spanStart) * pixelsPerSecond;
        return value < -1.0e9 ? -1000000000 : value > 1.0e9 ? 1000000000 : static_cast<int>(value);
    };
    // The left edge is tested first. On a placement narrower than 10 px a point near both edges
    // counts as LeftEdge: pixels 100 to 106 with x 103 give LeftEdge.
    if (x < pixel(start) + edgePixels)
        return PlacementPart::LeftEdge;
    if (x > pixel(end) - edgePixels)
        return PlacementPart::RightEdge;
    return PlacementPart::Middle;
}

MidiEditMath::DragAxis MidiEditMath::dragAxis(int dx, int dy)
{
    // There is no threshold, so a 1 px difference decides the axis; dx 5 and dy 5 give Neither.
    if (dx > dy)
        return DragAxis::Time;
    if (dx < dy)
        return DragAxis::Pitch;
    return DragAxis::Neither;
}

int MidiEditMath::wheelNotches(int& accumulated, int rotation, int delta)
{
    if (delta <= 0)
        return 0;
    accumulated += rotation;
    // Integer division truncates toward zero, so a negative sum keeps a negative remainder:
    // accumulated -150 with delta 120 gives -1 notch and leaves -30.
    const int notches = accumulated / delta;
    accumulated -= notches * delta;
    return notches;
}

int MidiEditMath::scrolledHighNote(int low, int high, int notches)
{
    // The step is cut to how far the range can still move: high 125 with 5 notches moves 2, to
    // 127; low 3 with -5 notches moves 3 down.
    if (notches > 0)
        return high + std::max(0, std::min(notches, 127 - high));
    if (notches < 0)
        return high - std::max(0, std::min(-notches, low));
    return high;
}
