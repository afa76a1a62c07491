#pragma once
// The vertical layout of the track rows as numbers: which rows are shown and
// how tall, given the column height, the rows scrolled away and the zoom.
// The main window applies the result to its sizers and scroll bar.

#include <vector>

struct RowLayoutInput {
    int preferredHeight = 0; // pixels before the zoom
    bool unscaled = false;   // ruler rows and collapsed tracks ignore the zoom
};

struct RowLayoutResult {
    std::vector<int> heights; // per row: its height, or 0 when hidden
    int shown = 0;            // number of rows shown
};

// available: the track column's height in pixels; first: rows after the
// first one scrolled away (the y scroll bar's position); yScale: the zoom.
// Row 0 never scrolls away. A row takes its height plus 5 pixels of room;
// the last row that does not fit takes what is left less 5 if that is at
// least 20 (else it is hidden too), and every row after it is hidden.
RowLayoutResult layoutRows(const std::vector<RowLayoutInput>& rows, int available, int first, double yScale);

// The spacers under the rows are thinner than the room layoutRows keeps for
// them, yet not always thin enough: with a row cut to what is left at the
// bottom, the rows and spacers together could be taller than the column, and
// the toolkit would squeeze every row's controls to fit. This takes the
// excess off the last rows shown: a row is cut down to 20 pixels, and one
// that is left no 20 pixels is hidden (with its spacer). spacers: the
// height of the spacer under each row, 0 for a row shown without one.
void fitRowsWithSpacers(RowLayoutResult& layout, const std::vector<int>& spacers, int available);

// The row height at a zoom: unscaled rows keep their preferred height, the
// others are scaled, truncated and kept at least 20 pixels tall.
int zoomedRowHeight(int preferredHeight, bool unscaled, double yScale);

// A spacer drag step: the new preferred height after dragging dy screen
// pixels at the zoom yScale, kept within 20..1024.
int draggedRowHeight(int preferredHeight, int dy, double yScale);
