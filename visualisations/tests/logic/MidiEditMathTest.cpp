// The MIDI editor's tool arithmetic: the note under the pointer, note and
// placement zones, the Ctrl-drag axis and the wheel's steps.

#include "visualisations/MidiEditMath.h"

#include <gtest/gtest.h>

namespace {

struct NoteCase {
    int y, height, low, high, expected;
};

} // namespace

TEST(MidiEditMath, MouseNoteTopRowIsTheHighestShownNoteAndStaysInMidiRange)
{
    const NoteCase cases[] = {
        {0, 290, 48, 76, 76},    // the top row: the formula alone gives 77
        {1, 290, 48, 76, 76},
        {289, 290, 48, 76, 48},  // the bottom row
        {145, 290, 48, 76, 62},
        {0, 128, 0, 127, 127},   // ending at 127: 128 would wrap to -128 in a byte
        {0, 100, 100, 127, 127},
        {-40, 290, 48, 76, 81},  // above the window during a drag: past the range
        {-5000, 100, 100, 127, 127},
        {400, 290, 48, 76, 37},  // below the window
        {5000, 100, 0, 20, 0},   // never below 0
        {50, 100, -1, -1, 0},    // the range of a track without notes
    };
    for (const NoteCase& c : cases)
        EXPECT_EQ(MidiEditMath::mouseNote(c.y, c.height, c.low, c.high), c.expected)
            << "y " << c.y << " height " << c.height << " range " << c.low << ".." << c.high;
}

TEST(MidiEditMath, NoteZonesAreThirds)
{
    using Zone = MidiEditMath::NoteZone;
    EXPECT_EQ(MidiEditMath::noteZone(1.0, 1.0, 0.3), Zone::Head);
    EXPECT_EQ(MidiEditMath::noteZone(1.09, 1.0, 0.3), Zone::Head);
    EXPECT_EQ(MidiEditMath::noteZone(1.15, 1.0, 0.3), Zone::Middle);
    EXPECT_EQ(MidiEditMath::noteZone(1.25, 1.0, 0.3), Zone::Tail);
    EXPECT_EQ(MidiEditMath::noteZone(1.3, 1.0, 0.3), Zone::Tail);
}

TEST(MidiEditMath, PlacementEdgesAreFivePixelsWide)
{
    using Part = MidiEditMath::PlacementPart;
    // 100 px per second, span from 1 s: the placement 2..4 s lies at x 100..300.
    const struct {
        int x;
        Part expected;
    } cases[] = {
        {100, Part::LeftEdge}, {104, Part::LeftEdge}, {105, Part::Middle},  {200, Part::Middle},
        {295, Part::Middle},   {296, Part::RightEdge}, {300, Part::RightEdge},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MidiEditMath::placementPart(c.x, 2.0, 4.0, 1.0, 100.0), c.expected) << "x " << c.x;
    // A placement narrower than the edges: the left edge wins.
    EXPECT_EQ(MidiEditMath::placementPart(102, 2.0, 2.05, 1.0, 100.0), Part::LeftEdge);
    // Far outside the view nothing overflows.
    EXPECT_EQ(MidiEditMath::placementPart(10, -1.0e12, 1.0e12, 0.0, 1000.0), Part::Middle);
}

TEST(MidiEditMath, CtrlDragAxisIsTheLargerDistanceAndNoneOnTheDiagonal)
{
    using Axis = MidiEditMath::DragAxis;
    EXPECT_EQ(MidiEditMath::dragAxis(10, 3), Axis::Time);
    EXPECT_EQ(MidiEditMath::dragAxis(3, 10), Axis::Pitch);
    EXPECT_EQ(MidiEditMath::dragAxis(7, 7), Axis::Neither);
    EXPECT_EQ(MidiEditMath::dragAxis(0, 0), Axis::Neither);
}

TEST(MidiEditMath, WheelCountsWholeNotchesAndKeepsTheRest)
{
    int accumulated = 0;
    // Smooth scrolling: three small rotations make one notch.
    EXPECT_EQ(MidiEditMath::wheelNotches(accumulated, 40, 120), 0);
    EXPECT_EQ(MidiEditMath::wheelNotches(accumulated, 40, 120), 0);
    EXPECT_EQ(MidiEditMath::wheelNotches(accumulated, 40, 120), 1);
    EXPECT_EQ(accumulated, 0);
    EXPECT_EQ(MidiEditMath::wheelNotches(accumulated, -120, 120), -1);
    EXPECT_EQ(MidiEditMath::wheelNotches(accumulated, 250, 120), 2);
    EXPECT_EQ(accumulated, 10);
    EXPECT_EQ(MidiEditMath::wheelNotches(accumulated, 500, 0), 0);
}

TEST(MidiEditMath, ScrolledRangeStopsAtTheMidiBounds)
{
    EXPECT_EQ(MidiEditMath::scrolledHighNote(48, 76, 1), 77);
    EXPECT_EQ(MidiEditMath::scrolledHighNote(48, 76, -1), 75);
    EXPECT_EQ(MidiEditMath::scrolledHighNote(99, 127, 1), 127);
    EXPECT_EQ(MidiEditMath::scrolledHighNote(0, 28, -1), 28);
    EXPECT_EQ(MidiEditMath::scrolledHighNote(97, 125, 5), 127);
    EXPECT_EQ(MidiEditMath::scrolledHighNote(2, 30, -5), 28);
    EXPECT_EQ(MidiEditMath::scrolledHighNote(48, 76, 0), 76);
}
