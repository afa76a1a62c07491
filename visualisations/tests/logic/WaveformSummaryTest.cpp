#include "visualisations/WaveformImage.h"
#include "visualisations/WaveformSummary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace {

std::vector<std::int16_t> noise(std::size_t n, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> value(-32768, 32767);
    std::vector<std::int16_t> samples(n);
    for (std::int16_t& s : samples)
        s = static_cast<std::int16_t>(value(random));
    return samples;
}

// The summary's meaning spelled out: extremes of the samples of level-0
// blocks [k0, min(k1, blocks)).
MinMax walk(const std::vector<std::int16_t>& samples, std::size_t k0, std::size_t k1)
{
    const std::size_t blocks = samples.size() / 8;
    MinMax result = emptyMinMax;
    for (std::size_t i = k0 * 8; i < std::min(k1, blocks) * 8; ++i) {
        result.min = std::min<int>(result.min, samples[i]);
        result.max = std::max<int>(result.max, samples[i]);
    }
    return result;
}

bool same(MinMax a, MinMax b)
{
    return a.min == b.min && a.max == b.max;
}

} // namespace

TEST(WaveformSummary, RangesGiveExactlyTheExtremesOfTheBlocksTheyCover)
{
    // An odd length (not a power of two, a partial last block) exercises the
    // ragged ends of every level.
    const std::vector<std::int16_t> samples = noise(8 * 1237 + 5, 7);
    WaveformSummary summary;
    summary.build({SampleRun{0, samples.data(), static_cast<std::uint32_t>(samples.size())}},
                  static_cast<std::uint32_t>(samples.size()));
    ASSERT_EQ(summary.size(), 1237u); // the 5 samples after the last whole block are left out
    EXPECT_GT(summary.levelCount(), 10u);
    for (std::size_t k = 0; k < summary.size(); ++k)
        ASSERT_TRUE(same(summary.entry(k), walk(samples, k, k + 1))) << k;

    std::mt19937 random(11);
    std::uniform_int_distribution<std::size_t> position(0, 1300);
    for (int i = 0; i < 20000; ++i) {
        std::size_t k0 = position(random);
        std::size_t k1 = position(random);
        if (k1 < k0)
            std::swap(k0, k1);
        const MinMax got = summary.range(k0, k1);
        ASSERT_TRUE(same(got, walk(samples, k0, k1))) << k0 << ".." << k1;
    }
    EXPECT_TRUE(same(summary.range(0, 1237), walk(samples, 0, 1237)));
    EXPECT_TRUE(same(summary.range(5, 5), emptyMinMax));
    EXPECT_TRUE(same(summary.range(1237, 2000), emptyMinMax));
}

TEST(WaveformSummary, RunsLieWhereTheirPlacementsBeginAndStopAtTheLength)
{
    const std::vector<std::int16_t> samples{1, 2, 3, 4, 5, 6, 7, 8, -9, 10, 11, 12, 13, 14, 15, 16, 100};
    WaveformSummary summary;

    // Cut at 15 samples: one whole block.
    summary.build({SampleRun{0, samples.data(), 17}}, 15);
    ASSERT_EQ(summary.size(), 1u);
    EXPECT_TRUE(same(summary.entry(0), MinMax{1, 8}));

    // A run starting at sample 16 leaves the first two blocks without samples.
    summary.build({SampleRun{16, samples.data(), 17}}, 1000);
    ASSERT_EQ(summary.size(), 4u);
    EXPECT_TRUE(same(summary.entry(0), emptyMinMax));
    EXPECT_TRUE(same(summary.entry(1), emptyMinMax));
    EXPECT_TRUE(same(summary.entry(2), MinMax{1, 8}));
    EXPECT_TRUE(same(summary.entry(3), MinMax{-9, 16}));
    EXPECT_TRUE(same(summary.range(0, 4), MinMax{-9, 16}));

    // Shorter than one block: nothing to summarise.
    summary.build({SampleRun{0, samples.data(), 7}}, 7);
    EXPECT_TRUE(summary.empty());
    EXPECT_TRUE(same(summary.range(0, 10), emptyMinMax));
}

TEST(WaveformImage, PaletteHoldsTheListedColours)
{
    struct Case {
        int index;
        Rgb colour;
    };
    const Case cases[] = {{0, {255, 255, 255}}, {10, {246, 249, 249}}, {63, {198, 217, 217}}, {64, {152, 178, 168}},
                          {128, {107, 139, 120}}, {169, {79, 115, 89}}, {254, {19, 64, 26}}};
    for (const Case& c : cases) {
        const Rgb got = waveformPalette()[c.index];
        EXPECT_EQ(got.red, c.colour.red) << c.index;
        EXPECT_EQ(got.green, c.colour.green) << c.index;
        EXPECT_EQ(got.blue, c.colour.blue) << c.index;
    }
}

TEST(WaveformImage, ColumnsRunFromTheCentreByTheirExtremes)
{
    RgbImage image;
    image.resize(4, 200);
    fillWaveformBackground(image, false);
    drawWaveformColumn(image, 0, MinMax{-32768, 32767}, false);
    drawWaveformColumn(image, 1, MinMax{0, 0}, false);
    drawWaveformColumn(image, 2, emptyMinMax, false);
    drawWaveformColumn(image, 3, MinMax{1000, 16384}, false);

    auto isColour = [&](int x, int y, Rgb c) {
        const Rgb got = image.at(x, y);
        return got.red == c.red && got.green == c.green && got.blue == c.blue;
    };
    // Full scale: trunc(32767 x 200 / 65535) = 99 up, trunc(32768 x 200 / 65535) = 100 down.
    EXPECT_EQ(columnRuns(MinMax{-32768, 32767}, 200).up, 99);
    EXPECT_EQ(columnRuns(MinMax{-32768, 32767}, 200).down, 100);
    for (int y = 0; y < 200; ++y)
        EXPECT_TRUE(isColour(0, y, y < 2 ? waveformBackground : waveformEnvelope)) << y;
    // Silence, and a window without samples: the grey centre only.
    for (int x : {1, 2})
        for (int y = 0; y < 200; ++y)
            EXPECT_TRUE(isColour(x, y, y == 100 ? waveformCentre : waveformBackground)) << x << "," << y;
    // All above zero: the upward run only (trunc(16384 x 200 / 65535) = 50),
    // starting at the centre.
    for (int y = 0; y < 200; ++y)
        EXPECT_TRUE(isColour(3, y, y > 50 && y <= 100 ? waveformEnvelope : waveformBackground)) << y;
}

TEST(WaveformImage, ColourModeUsesThePalette)
{
    RgbImage image;
    image.resize(2, 3100);
    fillWaveformBackground(image, true);
    const WaveformPalette& palette = waveformPalette();
    EXPECT_EQ(image.at(0, 0).red, palette[254].red / 3);
    EXPECT_EQ(image.at(1, 11).green, palette[254].green / 3);
    EXPECT_EQ(image.at(0, 12).blue, palette[253].blue / 3);
    // Rows past the palette's start keep its first entry.
    EXPECT_EQ(image.at(0, 3099).red, 255 / 3);

    drawWaveformColumn(image, 0, MinMax{-6553, 6553}, true);
    const int centre = 1550;
    const ColumnRuns runs = columnRuns(MinMax{-6553, 6553}, 3100);
    EXPECT_EQ(image.at(0, centre).red, palette[0].red); // no grey centre
    const int i = runs.up - 1;
    EXPECT_EQ(image.at(0, centre - i).green, palette[static_cast<int>(255.0 / runs.up * i)].green);
}

TEST(WaveformImage, ColumnsAlignToWholeColumnsFromTimeZero)
{
    EXPECT_DOUBLE_EQ(firstColumnTime(0.25, 0.1), 0.2);
    EXPECT_DOUBLE_EQ(firstColumnTime(0.0, 0.01), 0.0);
    // The ruler and the salience image use the same rule, so the views stay
    // aligned even where fmod rounds (10 s on 0.01 s columns starts one
    // column early).
    EXPECT_NEAR(firstColumnTime(10.0, 0.01), 9.99, 1e-12);
}

TEST(WaveformImage, SegmentZonesTestTheLeftEdgeFirst)
{
    struct Case {
        int x, sx, ex, zone;
    };
    const Case cases[] = {{10, 10, 100, 0}, {14, 10, 100, 0}, {15, 10, 100, 2}, {95, 10, 100, 2},
                          {96, 10, 100, 1}, {12, 10, 14, 0},  {20, 10, 14, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(segmentZone(c.x, c.sx, c.ex), c.zone) << c.x << " " << c.sx << " " << c.ex;
}
