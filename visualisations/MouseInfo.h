#pragma once
// What a track hands to each of its visualisations for one mouse event: the
// paint fields (without drawing context and note range), then the note and
// time under the pointer, the event, the edit tool and the pointer position.

#include "visualisations/PaintInfo.h"

class wxMouseEvent;

struct MouseInfo : PaintInfo {
    signed char note = 0;          // MIDI tracks: the note under the pointer
    wxMouseEvent* event = nullptr; // the event being handled
    double time = 0.0;             // seconds under the pointer (single precision)
    int tool = 2;                  // ViewShell::EditTool: 0 Select, 1 Pen, 2 Segment
    int x = 0;                     // pointer position in window pixels
    int y = 0;
};
