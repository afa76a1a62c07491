#pragma once
// The arithmetic of the band-accent pictures (the band-accent view and the
// drum strips), as functions of numbers: which signal frame a pixel column
// shows, the grey level of a value, the rows of each band, the weighted
// strip signal, and whole pictures in a plain RGB buffer (so a
// paint is one bitmap, not one line per column and band).

#include "visualisations/WaveformImage.h"

#include <cstdint>
#include <vector>

// Frames per second of the band-accent signals.
constexpr double bandAccentFrameRate = 172.265625;
// Bands of a meter analysis (0 to 36; a loaded project holds 0 to 35).
constexpr int accentBandCount = 37;

// Column x shows frame x * k + s rounded half away from zero, with
// k = rate / pixelsPerSecond and s = rate * spanStart held in single precision.
struct FrameMapping {
    float k = 0.0f;
    float s = 0.0f;
};
FrameMapping frameMapping(double rate, double spanStart, double pixelsPerSecond);
long frameAt(const FrameMapping& mapping, int x);

// Band-accent view: the level of value v is 50 v truncated, 255 above 255,
// 0 below 0 and for NaN.
std::uint8_t accentLevel(double v);
// Drum strip: the level of a normalised value v is 255 v truncated, within
// 0..255 (NaN gives 0).
std::uint8_t stripLevel(double v);

// Band-accent view, window height h: edge i = trunc(h - i * h / 36) (single
// precision). Band i covers the rows edge(i + 1) + 1 to edge(i).
int bandEdge(int band, int height);

// The weighted sum of the band signals, frame by frame, as long as the
// longest signal; a null signal counts as empty.
std::vector<double> weightedStrip(const std::vector<const std::vector<double>*>& signals,
                                  const std::vector<double>& weights);
// Divides every value by the largest (held in single precision). When no
// value is above 0 every value becomes 0: there is nothing to scale by.
void normaliseStrip(std::vector<double>& values);

// Per column, the level (stripLevel) of the strip value at the column's
// frame; black for frames outside the values.
std::vector<std::uint8_t> stripColumnLevels(const std::vector<double>& values, const FrameMapping& mapping,
                                            int width);

// Grey columns of the given levels over rows top .. bottom - 1 of image,
// clipped to the image.
void paintColumns(RgbImage& image, const std::vector<std::uint8_t>& levels, int top, int bottom);

// The band-accent view: every band's strip of grey columns, band 0 at the
// bottom, into an image of width x height.
void renderBandAccents(RgbImage& image, const std::vector<std::vector<double>>& signals,
                       const FrameMapping& mapping, int width, int height);
