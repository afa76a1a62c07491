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
// the last row that does not fit takes what is left less 5, if that is at
// least 20, and every row after it is hidden.
RowLayoutResult layoutRows(const std::vector<RowLayoutInput>& rows, int available, int first, double yScale);

// The row height at a zoom: unscaled rows keep their preferred height, the
// others are scaled, truncated and kept at least 20 pixels tall.
int zoomedRowHeight(int preferredHeight, bool unscaled, double yScale);

// A spacer drag step: the new preferred height after dragging dy screen
// pixels at the zoom yScale, kept within 20..1024.
int draggedRowHeight(int preferredHeight, int dy, double yScale);
