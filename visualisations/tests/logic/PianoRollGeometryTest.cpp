// The piano-roll arithmetic shared by the MIDI track's views: note rows,
// note-grid lines, meter-grid columns, placement drawing order and velocity
// brushes.

#include "model/SegmentSpan.h"
#include "visualisations/MeterGrid.h"
#include "visualisations/MeterMarks.h"
#include "visualisations/MidiTrackEditor.h"
#include "visualisations/NoteGrid.h"
#include "visualisations/NoteRows.h"
#include "visualisations/PaintInfo.h"

#include <gtest/gtest.h>

namespace {

PaintInfo range(int height, int low, int high)
{
    PaintInfo info;
    info.height = height;
    info.lowNote = low;
    info.highNote = high;
    info.hasNoteRange = true;
    return info;
}

} // namespace

TEST(NoteRows, RowsFollowTheTruncatedDoubleRowHeight)
{
    struct Case {
        int note, height, low, high, y, rowHeight;
    };
    const Case cases[] = {
        {76, 290, 48, 76, 0, 10},
        {48, 290, 48, 76, 280, 10},
        {62, 290, 48, 76, 140, 10},
        // 300 / 29 = 10.34...: rows of 10 or 11 pixels.
        {75, 300, 48, 76, 10, 10},
        {72, 300, 48, 76, 41, 10},
        {48, 300, 48, 76, 289, 10},
        {48, 350, 48, 76, 337, 12},
        // Above the range: negative; below it: at or past the bottom.
        {80, 290, 48, 76, -40, 10},
        {47, 290, 48, 76, 290, 10},
        // A range of one note fills the height; an inverted one has no rows.
        {60, 100, 60, 60, 0, 100},
        {60, 100, 61, 60, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(noteToY(c.note, c.height, c.low, c.high), c.y) << c.note << " in " << c.height;
        EXPECT_EQ(noteHeight(c.note, c.height, c.low, c.high), c.rowHeight) << c.note << " in " << c.height;
    }
    EXPECT_EQ(noteToY(60, range(290, 48, 76)), 160);
}

TEST(NoteGridLines, OneLinePerRowUnlessRowsAreTiny)
{
    const std::vector<int> ys = NoteGrid::lineYs(range(350, 48, 76));
    ASSERT_EQ(ys.size(), 29u);
    EXPECT_EQ(ys.front(), 337); // note 48
    EXPECT_EQ(ys.back(), 0);    // note 76
    // 350 / 120 = 2 in integer division: no lines.
    EXPECT_TRUE(NoteGrid::lineYs(range(350, 0, 119)).empty());
    EXPECT_EQ(NoteGrid::lineYs(range(350, 0, 115)).size(), 116u);
    // No note range (not a MIDI track) or an inverted one: nothing to draw.
    PaintInfo plain = range(350, 48, 76);
    plain.hasNoteRange = false;
    EXPECT_TRUE(NoteGrid::lineYs(plain).empty());
    EXPECT_TRUE(NoteGrid::lineYs(range(350, 77, 76)).empty());
    EXPECT_TRUE(NoteGrid::lineYs(PaintInfo()).empty());
}

TEST(MeterGridLines, TicksThenBarsBeatsTatumsAndGrid)
{
    MeterMarks marks;
    marks.tickX = {1, 2};
    marks.barX = {10};
    marks.tatumX = {30};
    marks.beatX = {20};
    marks.gridX = {40};
    EXPECT_EQ(MeterGrid::lineXs(marks), (std::vector<int>{1, 2, 10, 20, 30, 40}));
}

TEST(PlacementOrder, UnlistedFirstThenLeastToMostRecent)
{
    const auto ids = [](const std::vector<SegmentSpan>& spans) {
        std::vector<int> out;
        for (const SegmentSpan& span : spans)
            out.push_back(span.id);
        return out;
    };
    std::vector<SegmentSpan> spans;
    for (int id : {0, 1, 2, 3, 4})
        spans.push_back(SegmentSpan{id, 0.0, 1.0, false});
    std::vector<SegmentSpan> unsorted = spans;
    MidiTrackEditor::sortByRecency(unsorted, {});
    EXPECT_EQ(ids(unsorted), (std::vector<int>{0, 1, 2, 3, 4}));
    // 3 most recent, then 0, then 4; 1 and 2 keep their order before them.
    MidiTrackEditor::sortByRecency(spans, {3, 0, 4, 99});
    EXPECT_EQ(ids(spans), (std::vector<int>{1, 2, 4, 0, 3}));
}

TEST(PlacementOrder, TheToolsActOnThePlacementDrawnLast)
{
    const struct {
        std::vector<int> covering; // in the data's order
        std::vector<int> recent;
        int top;
    } cases[] = {
        {{}, {}, MidiTrackEditor::noPlacement},
        {{}, {3}, MidiTrackEditor::noPlacement},
        // An imported track: its empty first placement and the file's.
        {{0, 1}, {}, 1},
        {{0, 1}, {0}, 0},
        {{0, 1}, {7, 1, 0}, 1},
        {{0, 2, 5}, {9, 8}, 5},
        {{0, 2, 5}, {9, 2}, 2},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MidiTrackEditor::topPlacement(c.covering, c.recent), c.top);
        // The same as the drawing's order.
        std::vector<SegmentSpan> spans;
        for (int id : c.covering)
            spans.push_back(SegmentSpan{id, 0.0, 1.0, false});
        MidiTrackEditor::sortByRecency(spans, c.recent);
        if (!spans.empty()) {
            EXPECT_EQ(spans.back().id, c.top);
        }
    }
}

TEST(VelocityBrushes, EntryTwiceTheVelocityClamped)
{
    EXPECT_EQ(MidiTrackEditor::brushIndex(0), 0);
    EXPECT_EQ(MidiTrackEditor::brushIndex(64), 128);
    EXPECT_EQ(MidiTrackEditor::brushIndex(127), 254);
    // A damaged 8-bit velocity (200 stored in one signed byte is -56).
    EXPECT_EQ(MidiTrackEditor::brushIndex(-56), 0);
    EXPECT_EQ(MidiTrackEditor::brushIndex(300), 254);
}
