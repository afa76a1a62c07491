// The drum strip's arithmetic: presets, key steps, band windows, weights from
// band sums, the weighted strip signal and its grey levels.

#include "visualisations/AccentColumns.h"
#include "visualisations/DrumPresets.h"
#include "visualisations/DrumStripModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

// Builds a weight vector with one entry per band, all 0.0, then sets only the listed bands. If a
// band is listed twice, the later pair wins. Every listed band must be below bandCount, because
// operator[] does no bounds check.
std::vector<double> weightsOf(std::initializer_list<std::pair<int, double>> listed)
{
    std::vector<double> weights(DrumStripModel::bandCount, 0.0);
    for (const auto& [band, weight] : listed)
        weights[band] = weight;
    return weights;
}

// Both ends are inclusive, so bandRange(5, 12) sets eight bands to 1.0. If first is greater than
// last, every band stays 0.0.
std::vector<double> bandRange(int first, int last)
{
    std::vector<double> weights(DrumStripModel::bandCount, 0.0);
    for (int band = first; band <= last; ++band)
        weights[band] = 1.0;
    return weights;
}

} // namespace

TEST(DrumPresets, TableHoldsFifteenRowsInOrderBeforeTheEnd)
{
    // The table has fifteen preset rows, followed by an end row at index 15 whose key is
    // drumPresetEndKey. That is why reading drumPresets()[15] below is valid.
    ASSERT_EQ(drumPresetCount(), 15);
    // The keys are listed in table order, not key order (50 comes before 47). Row 0, with key -1,
    // is the entry that applies nothing.
    const std::vector<int> keys{-1, 35, 36, 38, 41, 43, 45, 50, 47, 48, 49, 51, 42, 44, 46};
    for (int row = 0; row < 15; ++row)
        EXPECT_EQ(drumPresets()[row].key, keys[row]) << row;
    EXPECT_EQ(drumPresets()[0].name, "No preset");
    EXPECT_EQ(drumPresets()[14].name, "Open Hi-Hat");
    EXPECT_EQ(drumPresets()[15].key, drumPresetEndKey);
}

// Each row's weights, as the strip takes them: the listed bands, every other
// band (the top band 36 included) 0.
TEST(DrumPresets, ApplyingEachRowSetsTheWeightsItsRowLists)
{
    struct Case {
        int row;
        int key;
        std::vector<double> weights;
    };
    // Rows 3 to 9 share bands 5 to 12, and rows 10 to 14 share bands 29 to 34. Only some rows of
    // each group are checked.
    const std::vector<Case> cases{
        {1, 35, bandRange(0, 2)},
        {2, 36, weightsOf({{0, 1.0}, {1, 1.0}, {2, 0.5}})},
        {3, 38, bandRange(5, 12)},
        {4, 41, bandRange(5, 12)},
        {7, 50, bandRange(5, 12)},
        {9, 48, bandRange(5, 12)},
        {10, 49, bandRange(29, 34)},
        {12, 42, bandRange(29, 34)},
        {14, 46, bandRange(29, 34)},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh model at key 55. A preset must therefore replace both the
        // key and the weights, and nothing carries over from the previous case.
        DrumStripModel model(55);
        ASSERT_TRUE(model.applyPreset(c.row));
        EXPECT_EQ(model.getKey(), c.key) << c.row;
        EXPECT_EQ(model.getPresetRow(), c.row);
        EXPECT_EQ(model.getWeights(), c.weights) << c.row;
    }
}

TEST(DrumStripModel, NoPresetAndRowsOutsideTheTableChangeNothing)
{
    DrumStripModel model(55);
    // Row 0 and the end row 15 are rejected just like negative or far-out rows. The model keeps
    // key 55 and its starting weights, which are 1.0 for all 37 bands.
    for (int row : {0, -1, 15, 99}) {
        EXPECT_FALSE(model.applyPreset(row));
        EXPECT_EQ(model.getKey(), 55);
        EXPECT_EQ(model.getWeights(), std::vector<double>(37, 1.0));
    }
}

TEST(DrumStripModel, KeyStepsMatchPresetsAndKeepWeightsWithoutOne)
{
    DrumStripModel model(55);
    // Key 55 matches no row, so syncPreset reports false and the row index stays 0.
    EXPECT_FALSE(model.syncPreset());
    EXPECT_EQ(model.getPresetRow(), 0);
    EXPECT_EQ(model.getWeights(), std::vector<double>(37, 1.0));

    DrumStripModel kick(35);
    kick.syncPreset();
    EXPECT_EQ(kick.getPresetRow(), 1);
    // keyUp returns true only when the new key matches a preset row. Here 36 matches row 2, whose
    // weights are then loaded.
    EXPECT_TRUE(kick.keyUp());
    EXPECT_EQ(kick.getKey(), 36);
    EXPECT_EQ(kick.getPresetRow(), 2);
    const std::vector<double> bassDrum = weightsOf({{0, 1.0}, {1, 1.0}, {2, 0.5}});
    EXPECT_EQ(kick.getWeights(), bassDrum);
    // The key still moves to 37 even though keyUp reports false. The row drops to 0, but the
    // weights keep the last preset's values.
    EXPECT_FALSE(kick.keyUp());
    EXPECT_EQ(kick.getKey(), 37);
    EXPECT_EQ(kick.getPresetRow(), 0);
    EXPECT_EQ(kick.getWeights(), bassDrum);

    // Stepping never takes the key above 127 or below 0.
    DrumStripModel top(127);
    top.keyUp();
    EXPECT_EQ(top.getKey(), 127);
    DrumStripModel bottom(0);
    bottom.keyDown();
    EXPECT_EQ(bottom.getKey(), 0);
}

TEST(DrumStripModel, BandWindowSelectsItsBands)
{
    DrumStripModel model(55);
    // A window of 3 bands starting at 35 is clipped at the top band 36, so only bands 35 and 36
    // are set. A window of 36 bands from 0 covers bands 0 to 35.
    model.setBandWindow(35, 3);
    EXPECT_EQ(model.getWeights(), bandRange(35, 36));
    model.setBandWindow(0, 36);
    EXPECT_EQ(model.getWeights(), bandRange(0, 35));
    model.setBandWindow(15, 3);
    EXPECT_EQ(model.getWeights(), bandRange(15, 17));
}

TEST(DrumStripModel, CalculatedWeightsPeakAtTheStrongestBand)
{
    // Band 7 strongest; its neighbours nearly as strong.
    std::vector<double> sums(37, 0.0);
    // Each band b below 17 gets the sum 10 - |b - 7|. For example, band 0 gets 3 and bands 6 and 8
    // get 9, before band 7 is raised to 30.
    for (int band = 0; band < 17; ++band)
        sums[band] = 10.0 - std::abs(band - 7);
    sums[7] = 30.0;
    for (int band = 17; band < 37; ++band)
        sums[band] = 5.0;
    DrumStripModel model(55);
    ASSERT_TRUE(model.calculateWeights(sums));
    const std::vector<double>& w = model.getWeights();
    EXPECT_NEAR(w[7], 1.0, 1e-7); // the largest sum is divided in single precision
    EXPECT_LE(w[6], 0.9);
    EXPECT_LE(w[8], 0.9);
    EXPECT_LE(w[0], 0.3);
    // The upper bands all have the equal sum 5, yet they must come out exactly 0, not just small.
    for (int band = 17; band < 37; ++band)
        EXPECT_EQ(w[band], 0.0) << band;
    for (double weight : w)
        EXPECT_GE(weight, 0.0);
}

TEST(DrumStripModel, CalculatingFromAllZeroOrNaNSumsKeepsTheWeights)
{
    // Key 36 loads the bass drum weights. These serve as the baseline that every rejected
    // calculation must leave unchanged.
    DrumStripModel model(36);
    model.syncPreset();
    const std::vector<double> before = model.getWeights();
    // All-zero, empty and all-NaN sums are each refused with false. After all three, the weights
    // must still equal the baseline and contain no NaN.
    EXPECT_FALSE(model.calculateWeights(std::vector<double>(37, 0.0)));
    EXPECT_FALSE(model.calculateWeights({}));
    EXPECT_FALSE(model.calculateWeights(std::vector<double>(37, std::numeric_limits<double>::quiet_NaN())));
    EXPECT_EQ(model.getWeights(), before);
    for (double weight : model.getWeights())
        EXPECT_FALSE(std::isnan(weight));
}

// The strip signal is the weighted sum of the band signals, frame by frame,
// as long as the longest; a band the project does not hold is empty.
TEST(AccentColumns, StripSignalIsTheWeightedSumOfTheBands)
{
    const std::vector<double> band0{1.0, 0.0, 2.0, 0.5};
    const std::vector<double> band1{0.5, 3.0};
    const std::vector<double> band2{4.0, 4.0, 4.0, 4.0, 1.0};
    struct Case {
        std::vector<const std::vector<double>*> signals;
        std::vector<double> weights;
        std::vector<double> expected;
    };
    // Working through the first case: frame 0 is 1.0 + 0.5 = 1.5. Frame 4 is 0.0, yet it still
    // exists, because band 2 sets the length even when its weight is 0. In the third case, frame 0
    // is 2 × 1.0 + 0.25 × 4.0 = 3.0. If every band is null, the result is empty.
    const std::vector<Case> cases{
        {{&band0, &band1, &band2}, {1.0, 1.0, 0.0}, {1.5, 3.0, 2.0, 0.5, 0.0}},
        {{&band0, &band1, &band2}, {1.0, 1.0, 0.5}, {3.5, 5.0, 4.0, 2.5, 0.5}},
        {{&band0, nullptr, &band2}, {2.0, 1.0, 0.25}, {3.0, 1.0, 5.0, 2.0, 0.25}},
        {{&band0, &band1, &band2}, {0.0, 0.0, 0.0}, {0.0, 0.0, 0.0, 0.0, 0.0}},
        {{nullptr, nullptr}, {1.0, 1.0}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(weightedStrip(c.signals, c.weights), c.expected);
}

TEST(AccentColumns, NormalisedStripPeaksAtOneAndAllZeroStaysZero)
{
    std::vector<double> values{1.0, 4.0, 2.0, -1.0};
    // Every value is divided by the largest, 4.0, so the negative -1.0 becomes -0.25.
    normaliseStrip(values);
    EXPECT_EQ(values, (std::vector<double>{0.25, 1.0, 0.5, -0.25}));

    std::vector<double> silent{0.0, 0.0, -2.0};
    // The largest value here is 0, so every value becomes 0, including -2.0.
    normaliseStrip(silent);
    EXPECT_EQ(silent, (std::vector<double>{0.0, 0.0, 0.0}));
}

TEST(AccentColumns, LevelsOfStripAndBandValues)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double v;
        int strip;
        int accent;
    };
    // The strip level is 255 × v truncated, so 0.5 gives 127 and 0.03 gives 7. The accent level is
    // 50 × v truncated, so 0.03 gives 1 and 5.2 is capped at 255. Negative values and NaN give 0
    // on both scales.
    const std::vector<Case> cases{
        {1.0, 255, 50}, {0.5, 127, 25}, {0.0, 0, 0},   {-1.0, 0, 0},  {nan, 0, 0},
        {5.2, 255, 255}, {5.0, 255, 250}, {0.03, 7, 1}, {2.0, 255, 100},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(stripLevel(c.v), c.strip) << c.v;
        EXPECT_EQ(accentLevel(c.v), c.accent) << c.v;
    }
}

TEST(AccentColumns, ColumnsMapToFramesRoundedHalfAwayFromZero)
{
    // 172.265625 frames per second at 172.265625 pixels per second: one
    // frame per column, starting at the span's frame.
    FrameMapping mapping = frameMapping(bandAccentFrameRate, 1.0, bandAccentFrameRate);
    // Column 0 maps to a start of 1 s × 172.265625 frames per second, which rounds to frame 172.
    // Each later column adds one frame.
    EXPECT_EQ(frameAt(mapping, 0), 172);
    EXPECT_EQ(frameAt(mapping, 10), 182);
    // At twice as many pixels per second, column c maps to frame c / 2. Column 3 gives 1.5, which
    // rounds to 2.
    FrameMapping half = frameMapping(bandAccentFrameRate, 0.0, 2 * bandAccentFrameRate);
    EXPECT_EQ(frameAt(half, 1), 1); // 0.5 rounds away from zero
    EXPECT_EQ(frameAt(half, 3), 2);
    EXPECT_EQ(frameAt(half, 4), 2);

    const std::vector<double> values{0.0, 1.0, 0.5};
    // Starting at -1 s, column c maps to frame c - 1. Column 0 falls before the values and column
    // 4 falls after them, so both get level 0.
    const std::vector<std::uint8_t> levels = stripColumnLevels(values, frameMapping(1.0, -1.0, 1.0), 5);
    EXPECT_EQ(levels, (std::vector<std::uint8_t>{0, 0, 255, 127, 0}));
}

TEST(AccentColumns, BandRowsOfA360PixelView)
{
    struct Case {
        int band;
        int firstRow;
        int lastRow;
    };
    // The expected rows are consistent with 10 rows per band in a 360-pixel view. Band 36 reaches
    // only row 0.
    const std::vector<Case> cases{{0, 351, 360}, {1, 341, 350}, {35, 1, 10}, {36, -9, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(bandEdge(c.band + 1, 360) + 1, c.firstRow) << c.band;
        EXPECT_EQ(bandEdge(c.band, 360), c.lastRow) << c.band;
    }
}

TEST(AccentColumns, BandAccentPictureShowsEachBandInItsRows)
{
    std::vector<std::vector<double>> signals(37);
    signals[0] = {1.0, 1.0};          // level 50
    signals[1] = {0.0, 2.0};          // 0, then 100
    signals[35] = {5.2, 5.2, 5.2};    // white
    signals[36] = {3.0, 3.0, 3.0};    // 150, row 0 only
    RgbImage image;
    // The call draws three columns of 360 rows, with one frame per column starting at frame 0.
    renderBandAccents(image, signals, frameMapping(1.0, 0.0, 1.0), 3, 360);
    EXPECT_EQ(image.at(0, 359).red, 50);
    EXPECT_EQ(image.at(0, 351).red, 50);
    // Signal 0 has only two frames, so column 2 falls past its end and stays 0.
    EXPECT_EQ(image.at(2, 351).red, 0); // past the signal's end
    EXPECT_EQ(image.at(0, 350).red, 0);
    EXPECT_EQ(image.at(1, 341).red, 100);
    EXPECT_EQ(image.at(1, 340).red, 0);
    EXPECT_EQ(image.at(2, 1).red, 255);
    EXPECT_EQ(image.at(2, 10).red, 255);
    EXPECT_EQ(image.at(2, 0).red, 150);

    // Below 36 pixels edges fall on one row: band 0 lies below the window and
    // band 1 takes row 19, the last row.
    RgbImage small;
    renderBandAccents(small, signals, frameMapping(1.0, 0.0, 1.0), 3, 20);
    EXPECT_EQ(small.at(1, 19).red, 100);
}
