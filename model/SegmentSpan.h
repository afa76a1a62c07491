#pragma once
// One placement of a MIDI data track described by value, for drawing.

struct SegmentSpan {
    int id = 0;              // the placement id
    double start = 0.0;      // seconds
    double end = 0.0;        // seconds: start + the segment's length
    bool selected = false;
};
