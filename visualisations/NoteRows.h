#pragma once
// The rows of a piano roll: the shown notes low..high stacked top-down over
// height pixels, the highest note at the top. The MIDI track, its editor,
// grids and keyboard strip and the views drawn on MIDI tracks all place
// notes with these, so their rows line up to the pixel.
//
// Row height r = height / (high - low + 1) in double precision. A note above
// high gets a negative y, a note below low a y at or below the bottom.

struct PaintInfo;

// y of the top of the note's row: trunc(r x (high - note)).
int noteToY(int note, int height, int low, int high);
// trunc(r x (high - note + 1) - r x (high - note)).
int noteHeight(int note, int height, int low, int high);
// The same with the height and the note range of a paint.
int noteToY(int note, const PaintInfo& info);
int noteHeight(int note, const PaintInfo& info);
