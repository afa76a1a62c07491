/*
 * Builds the waveform picture in a plain byte buffer with pixel arithmetic alone: a palette made
 * once, a background fill, and one min/max envelope column at a time. columnRuns scales a column's
 * extremes, firstColumnTime aligns columns, and segmentZone classifies a pointer against a
 * segment. The image must be resized before it is filled or drawn into.
 */
#include "visualisations/WaveformImage.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

unsigned char channel(double value)
{
    // Truncates toward zero, so 255 - 0.9 x 63 = 198.3 gives 198.
    return static_cast<unsigned char>(static_cast<int>(value));
}

WaveformPalette makePalette()
{
    WaveformPalette palette{};
    for (int i = 0; i < 64; ++i)
        palette[i] = Rgb{channel(255 - 0.9 * i), channel(255 - 0.6 * i), channel(255 - 0.6 * i)};
    // The second ramp starts darker than the first ends: entry 64 is (152, 178, 168), against
    // entry 63's (198, 217, 217).
    for (int i = 64; i < 255; ++i)
        palette[i] = Rgb{channel(197.4 - 0.7 * i), channel(216.6 - 0.6 * i), channel(216.6 - 0.75 * i)};
    palette[255] = Rgb{0, 0, 0};
    return palette;
}

} // namespace

const WaveformPalette& waveformPalette()
{
    // Built on the first call; every later call returns the same table.
    static const WaveformPalette palette = makePalette();
    return palette;
}

void RgbImage::resize(int w, int h)
{
    width = std::max(w, 0);
    height = std::max(h, 0);
    // Negative sizes become zero. Existing bytes are not moved to the new row length, so callers
    // refill after a resize.
    pixels.resize(static_cast<std::size_t>(width) * height * 3);
}

Rgb RgbImage::at(int x, int y) const
{
    // Callers keep x in [0, width) and y in [0, height); neither at nor set checks them.
    const unsigned char* p = &pixels[(static_cast<std::size_t>(y) * width + x) * 3];
    return Rgb{p[0], p[1], p[2]};
}

void RgbImage::set(int x, int y, Rgb colour)
{
    unsigned char* p = &pixels[(static_cast<std::size_t>(y) * width + x) * 3];
    p[0] = colour.red;
    p[1] = colour.green;
    p[2] = colour.blue;
}

void fillWaveformBackground(RgbImage& image, bool colourMode)
{
    if (image.width <= 0 || image.height <= 0)
        return;
    const std::size_t rowBytes = static_cast<std::size_t>(image.width) * 3;
    const WaveformPalette& palette = waveformPalette();
    for (int y = 0; y < image.height; ++y) {
        Rgb colour = waveformBackground;
        if (colourMode) {
            // For example, y 25 takes entry 254 - 2 = 252, and every row from 3060 on takes entry
            // 0.
            const Rgb& entry = palette[std::max(254 - y / 12, 0)];
            colour = Rgb{static_cast<unsigned char>(entry.red / 3), static_cast<unsigned char>(entry.green / 3),
                         static_cast<unsigned char>(entry.blue / 3)};
        }
        unsigned char* row = &image.pixels[y * rowBytes];
        // In plain mode only row 0 is written pixel by pixel. In colour mode each row starting a
        // band of twelve is written that way, and the rest are copied from the row above.
        if (y > 0 && (!colourMode || y % 12 != 0)) {
            // Same colour as the row above: copy it whole.
            std::memcpy(row, row - rowBytes, rowBytes);
            continue;
        }
        for (int x = 0; x < image.width; ++x) {
            row[3 * x] = colour.red;
            row[3 * x + 1] = colour.green;
            row[3 * x + 2] = colour.blue;
        }
    }
}

ColumnRuns columnRuns(MinMax extremes, int height)
{
    const double scale = height / 65535.0;
    return ColumnRuns{static_cast<int>(std::max(extremes.max, 0) * scale),
                      static_cast<int>(-std::min(extremes.min, 0) * scale)};
}

void drawWaveformColumn(RgbImage& image, int x, MinMax extremes, bool colourMode)
{
    if (x < 0 || x >= image.width || image.height <= 0)
        return;
    const int centre = image.height / 2;
    // For example, height 100 with extremes -32768..32767 gives up 49 and down 50 around centre
    // 50, covering rows 2 to 99.
    const ColumnRuns runs = columnRuns(extremes, image.height);
    // The runs never leave the image for 16-bit extremes; the bounds keep it
    // so for any input.
    const int up = std::min(runs.up, centre + 1);
    const int down = std::min(runs.down, image.height - centre);
    if (!colourMode) {
        image.set(x, centre, waveformCentre);
        for (int i = 0; i < up; ++i)
            image.set(x, centre - i, waveformEnvelope);
        for (int i = 0; i < down; ++i)
            image.set(x, centre + i, waveformEnvelope);
        return;
    }
    const WaveformPalette& palette = waveformPalette();
    for (int i = 0; i < up; ++i)
        image.set(x, centre - i, palette[static_cast<int>(255.0 / runs.up * i)]);
    for (int i = 0; i < down; ++i)
        image.set(x, centre + i, palette[static_cast<int>(255.0 / runs.down * i)]);
}

double firstColumnTime(double start, double columnWidth)
{
    // For example, start 1.25 with width 0.5 gives 1.0.
    return start - std::fmod(start, columnWidth);
}

int segmentZone(int x, int sx, int ex)
{
    // A segment narrower than ten pixels has overlapping zones, and the left edge wins: sx 100, ex
    // 102 and x 103 give 0.
    if (x < sx + 5)
        return 0;
    if (ex - 5 < x)
        return 1;
    return 2;
}
