/*
 * Turns per-band accent signals into grey pixel columns for the band-accent view and the drum
 * strips. frameMapping fixes once per paint which signal frame each pixel column shows, and
 * frameAt applies it column by column. The level functions turn a signal value into a grey byte.
 * weightedStrip and normaliseStrip build one strip signal that stripColumnLevels turns into
 * levels, and renderBandAccents runs every band through bandEdge and paintColumns into a single
 * RGB buffer.
 */
#include "visualisations/AccentColumns.h"

#include <algorithm>
#include <cmath>

FrameMapping frameMapping(double rate, double spanStart, double pixelsPerSecond)
{
    // Example: rate 172.265625, spanStart 2 s and 100 pixels per second give k = 1.72265625 and s
    // = 344.53125.
    FrameMapping mapping;
    mapping.k = static_cast<float>(rate / pixelsPerSecond);
    mapping.s = static_cast<float>(rate * spanStart);
    return mapping;
}

long frameAt(const FrameMapping& mapping, int x)
{
    // With that mapping, column 10 gives 17.2265625 + 344.53125 = 361.7578125, which lround turns
    // into frame 362.
    const float frame = static_cast<float>(x) * mapping.k + mapping.s;
    // Returns -1 for NaN, infinity or a magnitude lround could not represent. Callers treat every
    // negative frame as outside the signal.
    if (!std::isfinite(frame) || std::fabs(frame) > 1e15f)
        return -1;
    return std::lround(frame);
}

std::uint8_t accentLevel(double v)
{
    const double scaled = v * 50.0;
    if (scaled > 255.0)
        return 255;
    // Written as !(scaled > 0) so that NaN also gives 0. A plain scaled <= 0 test would let NaN
    // through to the cast.
    if (!(scaled > 0.0))
        return 0;
    return static_cast<std::uint8_t>(scaled);
}

std::uint8_t stripLevel(double v)
{
    const double scaled = v * 255.0;
    if (scaled > 255.0)
        return 255;
    if (!(scaled > 0.0))
        return 0;
    return static_cast<std::uint8_t>(scaled);
}

int bandEdge(int band, int height)
{
    const float d = static_cast<float>(height) / 36.0f;
    // Example: height 360 gives d = 10, so edge 0 = 360, edge 1 = 350 and edge 36 = 0. Edge 37 =
    // -10, so the top band is clipped to row 0.
    return static_cast<int>(static_cast<float>(height) - static_cast<float>(band) * d);
}

std::vector<double> weightedStrip(const std::vector<const std::vector<double>*>& signals,
                                  const std::vector<double>& weights)
{
    std::vector<double> sum;
    // Bands beyond the shorter of the two vectors are ignored. Shorter signals add nothing to the
    // frames past their end, so those frames keep only the longer signals' sum.
    const size_t bands = std::min(signals.size(), weights.size());
    for (size_t band = 0; band < bands; ++band) {
        const std::vector<double>* signal = signals[band];
        if (!signal)
            continue;
        if (sum.size() < signal->size())
            sum.resize(signal->size(), 0.0);
        const double weight = weights[band];
        for (size_t frame = 0; frame < signal->size(); ++frame)
            sum[frame] += (*signal)[frame] * weight;
    }
    return sum;
}

void normaliseStrip(std::vector<double>& values)
{
    float largest = 0.0f;
    for (double v : values)
        if (v > largest)
            largest = static_cast<float>(v);
    if (!(largest > 0.0f)) {
        // Covers an empty vector, all-zero values, all-negative values and NaN alike.
        std::fill(values.begin(), values.end(), 0.0);
        return;
    }
    for (double& v : values)
        v /= largest;
}

std::vector<std::uint8_t> stripColumnLevels(const std::vector<double>& values, const FrameMapping& mapping,
                                            int width)
{
    // A negative width gives an empty vector, and the loop below then does not run.
    std::vector<std::uint8_t> levels(std::max(width, 0), 0);
    const long frames = static_cast<long>(values.size());
    for (int x = 0; x < width; ++x) {
        const long frame = frameAt(mapping, x);
        if (frame >= 0 && frame < frames)
            levels[x] = stripLevel(values[frame]);
    }
    return levels;
}

void paintColumns(RgbImage& image, const std::vector<std::uint8_t>& levels, int top, int bottom)
{
    top = std::max(top, 0);
    bottom = std::min(bottom, image.height);
    // Levels past the image's width are dropped. Image columns past the last level are left as
    // they were.
    const int width = std::min(static_cast<int>(levels.size()), image.width);
    for (int y = top; y < bottom; ++y) {
        // Pixels are packed row by row, 3 bytes per pixel, so row y starts at y * width * 3.
        unsigned char* row = image.pixels.data() + static_cast<size_t>(y) * image.width * 3;
        for (int x = 0; x < width; ++x) {
            row[3 * x] = levels[x];
            row[3 * x + 1] = levels[x];
            row[3 * x + 2] = levels[x];
        }
    }
}

void renderBandAccents(RgbImage& image, const std::vector<std::vector<double>>& signals,
                       const FrameMapping& mapping, int width, int height)
{
    image.resize(width, height);
    // Cleared first, so the gaps between bands and any columns with no frame stay black.
    std::fill(image.pixels.begin(), image.pixels.end(), 0);
    std::vector<std::uint8_t> levels(std::max(width, 0));
    for (int band = 0; band < accentBandCount; ++band) {
        // Bands beyond the given signals use this empty vector, so they paint black rather than
        // indexing past the end.
        static const std::vector<double> none;
        const std::vector<double>& signal = band < static_cast<int>(signals.size()) ? signals[band] : none;
        const long frames = static_cast<long>(signal.size());
        for (int x = 0; x < width; ++x) {
            const long frame = frameAt(mapping, x);
            levels[x] = (frame >= 0 && frame < frames) ? accentLevel(signal[frame]) : 0;
        }
        // Band 0 at height 360 covers rows 351 to 360. paintColumns clips that to rows 351 to 359,
        // which puts band 0 at the bottom and higher bands above it.
        paintColumns(image, levels, bandEdge(band + 1, height) + 1, bandEdge(band, height) + 1);
    }
}
