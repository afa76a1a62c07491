#pragma once
// The waveform view's picture as a function of numbers: the colour palette,
// the background and one min/max envelope column, composed in a plain RGB
// buffer (three bytes per pixel, row 0 at the top), so the picture can be
// checked without a display and is turned into a bitmap once per paint.

#include "visualisations/WaveformSummary.h"

#include <array>
#include <vector>

struct Rgb {
    unsigned char red;
    unsigned char green;
    unsigned char blue;
};

// The colour display mode's palette: entries 0..63 fade from white to a pale
// grey-blue, 64..254 darken towards green; entry 255 is never read (black).
using WaveformPalette = std::array<Rgb, 256>;
const WaveformPalette& waveformPalette();

// Plain mode colours.
constexpr Rgb waveformBackground{225, 225, 230};
constexpr Rgb waveformCentre{140, 140, 140};
constexpr Rgb waveformEnvelope{0, 0, 0};

struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> pixels;   // width x height x 3 bytes

    void resize(int w, int h);
    Rgb at(int x, int y) const;
    void set(int x, int y, Rgb colour);
};

// Plain mode: every row the background colour. Colour mode: row y takes
// palette entry 254 - y / 12 (integer division), each channel divided by 3;
// rows past the palette's start (y >= 3060) keep entry 0.
void fillWaveformBackground(RgbImage& image, bool colourMode);

// Pixels above and below the centre row that a column's extremes cover:
// up = trunc(max(max, 0) x h / 65535), down = trunc(-min(min, 0) x h / 65535).
struct ColumnRuns {
    int up;
    int down;
};
ColumnRuns columnRuns(MinMax extremes, int height);

// One envelope column at x around the centre row height / 2. Plain mode: the
// centre pixel grey, then up pixels from the centre upwards and down pixels
// from the centre downwards black, so the grey shows only where the column is
// silent. Colour mode: pixel i of a run takes palette entry trunc(255 / run x i),
// no grey centre.
void drawWaveformColumn(RgbImage& image, int x, MinMax extremes, bool colourMode);

// Columns are aligned to whole multiples of the column width c from time 0:
// the first column of a span starting at start begins at start - fmod(start, c),
// as on the ruler and the salience image.
double firstColumnTime(double start, double columnWidth);

// Which part of a placed segment lies under pointer x, sx and ex being the
// segment's first and last pixel: 0 left edge (x < sx + 5, tested first),
// 1 right edge (ex - 5 < x), 2 middle.
int segmentZone(int x, int sx, int ex);
