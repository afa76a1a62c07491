// The MIDI panel's note-range buttons, the keyboard strip's pointer-to-note
// arithmetic and the selection rectangle's pixel band, without a window.

#include "tracks/MidiKeyboard.h"
#include "tracks/MidiTrack.h"
#include "tracks/MidiTrackLabel.h"

#include <gtest/gtest.h>

TEST(NoteRangeButtons, StopAtTheirBoundsAndNeverInvert)
{
    using B = MidiTrackLabel::RangeButton;
    struct Case {
        B button;
        int low, high;
        bool changes;
        int newLow, newHigh;
    };
    const Case cases[] = {
        {B::TopUp, 48, 76, true, 48, 77},
        {B::TopUp, 48, 84, false, 48, 84},
        {B::TopUp, 48, 100, false, 48, 100}, // a loaded range above 84 does not wrap
        {B::TopDown, 48, 76, true, 48, 75},
        {B::TopDown, 60, 60, false, 60, 60},
        {B::BottomUp, 48, 76, true, 49, 76},
        {B::BottomUp, 60, 60, false, 60, 60},
        {B::BottomDown, 48, 76, true, 47, 76},
        {B::BottomDown, 21, 76, false, 21, 76},
        {B::BottomDown, 0, 28, false, 0, 28}, // the scroll bar reaches 0: no wrap to 127
    };
    for (const Case& c : cases) {
        int low = c.low;
        int high = c.high;
        EXPECT_EQ(MidiTrackLabel::steppedRange(c.button, low, high), c.changes) << c.low << ".." << c.high;
        EXPECT_EQ(low, c.newLow);
        EXPECT_EQ(high, c.newHigh);
    }
}

TEST(KeyboardPointer, NoteUnderThePointerInSinglePrecision)
{
    struct Case {
        int y, height, low, high, note;
    };
    const Case cases[] = {
        {0, 290, 48, 76, 77},   // the top pixel row: one above the keys
        {5, 290, 48, 76, 76},
        {285, 290, 48, 76, 48},
        {290, 290, 48, 76, 48},
        {105, 290, 48, 76, 66},
        {115, 290, 48, 76, 65},
        {-100, 290, 48, 76, 87},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MidiKeyboard::noteAt(c.y, c.height, c.low, c.high), c.note) << "y " << c.y;
}

TEST(SelectionBand, ClipsToTheSpanInEitherDirection)
{
    int left = 0;
    int right = 0;
    // Span 10..20 s over 1000 px: 100 px per second.
    MidiTrack::selectionBand(12.0, 15.5, 10.0, 20.0, 100.0, 1000, left, right);
    EXPECT_EQ(left, 200);
    EXPECT_EQ(right, 550);
    MidiTrack::selectionBand(5.0, 25.0, 10.0, 20.0, 100.0, 1000, left, right);
    EXPECT_EQ(left, 0);
    EXPECT_EQ(right, 1000);
    // Wholly after the span: an empty band (right not beyond left).
    MidiTrack::selectionBand(30.0, 40.0, 10.0, 20.0, 100.0, 1000, left, right);
    EXPECT_GE(left, right);
    // Huge times stay within int.
    MidiTrack::selectionBand(-1e300, 1e300, 10.0, 20.0, 100.0, 1000, left, right);
    EXPECT_EQ(left, 0);
    EXPECT_EQ(right, 1000);
}
