#include "visualisations/RulerDrag.h"
#include "visualisations/RulerScale.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<int> xs(const std::vector<RulerTick>& ticks)
{
    std::vector<int> out;
    for (const RulerTick& tick : ticks)
        out.push_back(tick.x);
    return out;
}

} // namespace

TEST(RulerScale, TickStepsFollowTheTimeSixteenPixelsShow)
{
    struct Case {
        double span;
        int width;
        double minor;
        double major;
    };
    // The steps below a second are the single-precision table values.
    const Case cases[] = {
        {10.0, 500, 1.0, 5.0},            // v = 0.32
        {600.0, 800, 30.0, 60.0},         // v = 12
        {0.5, 1000, 0.01f, 0.1f},         // v = 0.008
        {0.005, 1000, 0.001f, 0.01f},     // v = 0.00008
        {1.0, 16, 5.0, 10.0},             // v = 1 is not below the step 1
        {90000.0, 800, 3600.0, 86400.0},  // v = 1800: no table step is longer
        {1e12, 1920, 3600.0, 86400.0},
    };
    for (const Case& c : cases) {
        TickSteps steps = chooseTickSteps(c.span, c.width);
        EXPECT_EQ(steps.minor, c.minor) << c.span << " s on " << c.width;
        EXPECT_EQ(steps.major, c.major) << c.span << " s on " << c.width;
    }
}

TEST(RulerScale, AbsoluteTicksSkipTheSpanStartAndEnd)
{
    // 0-10 s on 500 px: minor ticks at 1..9 s, one major tick at 5 s.
    std::vector<RulerTick> minor = rulerTicks(0.0, 10.0, 500, 50.0, 1.0, true);
    EXPECT_EQ(xs(minor), (std::vector<int>{50, 100, 150, 200, 250, 300, 350, 400, 450}));
    std::vector<RulerTick> major = rulerTicks(0.0, 10.0, 500, 50.0, 5.0, true);
    ASSERT_EQ(major.size(), 1u);
    EXPECT_EQ(major[0].x, 250);
    EXPECT_EQ(major[0].time, 5.0);
    EXPECT_EQ(formatTimeLabel(major[0].label, 5.0), " 5");

    // 12.5-22.5 s: majors at 15 and 20 s, labelled with absolute times.
    major = rulerTicks(12.5, 10.0, 500, 50.0, 5.0, true);
    ASSERT_EQ(major.size(), 2u);
    EXPECT_EQ(major[0].time, 15.0);
    EXPECT_EQ(major[1].time, 20.0);
    EXPECT_EQ(major[0].x, 125);
    EXPECT_EQ(formatTimeLabel(major[0].label, 5.0), "15");
    EXPECT_EQ(formatTimeLabel(major[1].label, 5.0), "20");
}

TEST(RulerScale, RelativeTicksStartAtTheSpanStart)
{
    std::vector<RulerTick> major = rulerTicks(12.5, 10.0, 500, 50.0, 5.0, false);
    ASSERT_EQ(major.size(), 2u);
    EXPECT_EQ(major[0].x, 0);
    EXPECT_EQ(major[1].x, 250);
    EXPECT_EQ(major[0].time, 12.5);
    EXPECT_EQ(major[1].time, 17.5);
    EXPECT_EQ(formatTimeLabel(major[0].label, 5.0), " 0");
    EXPECT_EQ(formatTimeLabel(major[1].label, 5.0), " 5");
}

TEST(RulerScale, TickLoopsStayBoundedForAbsurdSpans)
{
    // A span of 10^12 s at the largest step would be 2.8 x 10^8 ticks.
    std::vector<RulerTick> ticks = rulerTicks(0.0, 1e12, 1920, 1920 / 1e12, 3600.0, true);
    EXPECT_LE(ticks.size(), 1921u);
    // A step too small to move the offset any more must not loop forever.
    ticks = rulerTicks(1e17, 10.0, 500, 50.0, 0.001, true);
    EXPECT_LE(ticks.size(), 501u);
    EXPECT_TRUE(rulerTicks(0.0, 10.0, 0, 0.0, 1.0, true).size() <= 1u);
}

TEST(RulerScale, LabelFormats)
{
    struct Case {
        double value;
        double step;
        const char* text;
    };
    const Case cases[] = {
        {0.5, 0.1f, "0.50"},
        {12.25, 0.1f, "12.25"},
        {5.0, 5.0, " 5"},
        {15.0, 10.0, "15"},
        {60.0, 60.0, "1:00"},
        {120.0, 60.0, "2:00"},
        {3600.0, 900.0, "60:00"},
        {7200.0, 3600.0, "2 h 00 min"},
        {7199.9999, 3600.0, "1 h 59 min"},
        {5400.0, 3600.0, "1 h 30 min"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatTimeLabel(c.value, c.step), c.text) << c.value << " under " << c.step;
}

TEST(RulerScale, MeterLevelsByZoomAndByChoice)
{
    MeterLevels at299 = meterLevels(false, false, false, false, true, 29.9);
    EXPECT_TRUE(at299.bars);
    EXPECT_TRUE(at299.beats);
    EXPECT_FALSE(at299.tatums);
    EXPECT_FALSE(at299.grid);
    MeterLevels at30 = meterLevels(false, false, false, false, false, 30.0);
    EXPECT_TRUE(at30.bars);
    EXPECT_FALSE(at30.beats);
    EXPECT_TRUE(meterLevels(false, false, false, false, false, 14.9).tatums);
    EXPECT_FALSE(meterLevels(false, false, false, false, false, 15.0).tatums);

    MeterLevels manual = meterLevels(true, false, true, false, true, 100.0);
    EXPECT_FALSE(manual.bars);
    EXPECT_TRUE(manual.beats);
    EXPECT_FALSE(manual.tatums);
    EXPECT_TRUE(manual.grid);
}

TEST(RulerScale, SnapSearchPrefersEarlierLevelsOnEqualDistance)
{
    EXPECT_EQ(findNearest({}, 3.0), -1.0);
    EXPECT_EQ(findNearest({1.0, 2.0, 3.0}, 2.5), 2.0); // first of equal distances
    EXPECT_EQ(findNearest({1.0, 2.0, 3.0}, 2.6), 3.0);

    std::vector<double> bars{4.0}, beats{5.0}, tatums, grid;
    EXPECT_EQ(nearestOf({&bars, &beats, &tatums, &grid}, 4.5), 4.0);
    bars = {2.0};
    beats = {2.5};
    EXPECT_EQ(nearestOf({&bars, &beats, &tatums, &grid}, 2.25), 2.0);
    EXPECT_EQ(nearestOf({&bars, &beats, &tatums, &grid}, 2.3), 2.5);
    std::vector<double> none;
    EXPECT_EQ(nearestOf({&none, &none, &none, &none}, 7.25), 7.25);
    // A later level only replaces a candidate when strictly closer.
    tatums = {2.0};
    grid = {2.3};
    EXPECT_EQ(nearestOf({&bars, &beats, &tatums, &grid}, 2.3), 2.3);
}

TEST(RulerDrag, VerticalDistanceZoomsAndHorizontalScrolls)
{
    // 200 px upwards from a 10 s span widens it to 30 s; the time under the
    // anchor keeps its place.
    RulerDragStep step = rulerDragStep(100, 220, 100, 20, 2.0, 500, 0.0, 10.0, 50.0, false);
    ASSERT_TRUE(step.apply);
    EXPECT_TRUE(step.zooming);
    EXPECT_DOUBLE_EQ(step.end - step.start, 30.0);
    // start 0 clamps: 2 - 2 x 50 / (500 / 30) = -4 -> 0
    EXPECT_DOUBLE_EQ(step.start, 0.0);

    // Zooming around a time in the middle keeps that time at its pixel.
    step = rulerDragStep(250, 100, 250, 150, 25.0, 500, 20.0, 30.0, 50.0, false);
    ASSERT_TRUE(step.apply);
    double width = step.end - step.start; // 10 x 0.5
    EXPECT_DOUBLE_EQ(width, 5.0);
    EXPECT_NEAR((25.0 - step.start) * 500 / width, 250.0, 1e-9);

    // Limits of the zoom.
    EXPECT_DOUBLE_EQ(rulerDragStep(0, 6000, 0, 0, 0.0, 500, 0.0, 10.0, 50.0, false).end, rulerMaximumSpan);
    step = rulerDragStep(0, 0, 0, 150, 0.0, 500, 0.0, 10.0, 50.0, false);
    EXPECT_DOUBLE_EQ(step.end - step.start, rulerMinimumSpan);

    // Shift: scrolling only. Dragging 50 px right shows 1 s earlier.
    step = rulerDragStep(300, 10, 350, 90, 13.0, 500, 10.0, 20.0, 50.0, true);
    ASSERT_TRUE(step.apply);
    EXPECT_FALSE(step.zooming);
    EXPECT_DOUBLE_EQ(step.start, 9.0);
    EXPECT_DOUBLE_EQ(step.end, 19.0);
    // Scrolling left of 0 keeps the start at 0 and the width.
    step = rulerDragStep(300, 10, 400, 10, 1.0, 500, 0.5, 10.5, 50.0, true);
    EXPECT_DOUBLE_EQ(step.start, 0.0);
    EXPECT_DOUBLE_EQ(step.end, 10.0);
}

TEST(RulerDrag, NoStepWithoutAScale)
{
    EXPECT_FALSE(rulerDragStep(0, 0, 10, 10, 1.0, 0, 0.0, 10.0, 0.0, false).apply);
    EXPECT_FALSE(rulerDragStep(0, 0, 10, 10, 1.0, 500, 0.0, 10.0, 0.0, false).apply);
}
