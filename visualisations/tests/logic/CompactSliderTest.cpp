#include "visualisations/PanelControl.h"

#include <gtest/gtest.h>

// Where GTK draws the thumb of a compact slider: measured on screen for the
// audio panel's volume (67 pixels) and pan (92 pixels) sliders.
TEST(CompactSlider, TheThumbLiesWhereGtkDrawsIt)
{
    const struct {
        int width, value, start;
    } cases[] = {{67, 0, 1},  {67, 1, 1},  {67, 2, 2},  {67, 80, 42}, {67, 83, 44},
                 {67, 100, 53}, {92, 3, 3}, {92, 50, 39}, {92, 67, 52}, {92, 100, 78}};
    for (const auto& c : cases)
        EXPECT_EQ(compactThumbStart(c.width, c.value, 0, 100), c.start) << c.width << " " << c.value;
}

// A press anywhere on the thumb, a drag away and back to the pressed pixel:
// the value counts the pixels from the press, so the press itself and the
// return to its pixel give the value the drag started from.
TEST(CompactSlider, ADragBackToThePressedPixelGivesTheStartingValue)
{
    const struct {
        int width, value, minimum, maximum;
    } sliders[] = {{67, 80, 0, 100}, {67, 83, 0, 100}, {92, 50, 0, 100}, {92, 0, 0, 100},
                   {67, 100, 0, 100}, {25, 15, 0, 35}, {25, 3, 1, 36}, {200, 37, 0, 100}};
    for (const auto& s : sliders) {
        const int start = compactThumbStart(s.width, s.value, s.minimum, s.maximum);
        for (int pressX : {start, start + compactThumbLength / 2, start + compactThumbLength - 1}) {
            SCOPED_TRACE(testing::Message() << s.width << " px at " << s.value << ", pressed at " << pressX);
            EXPECT_TRUE(onCompactThumb(s.width, s.value, s.minimum, s.maximum, pressX));
            EXPECT_EQ(compactThumbDragValue(s.width, s.value, s.minimum, s.maximum, pressX, pressX), s.value);
        }
        // Next to the thumb the toolkit handles the press.
        EXPECT_FALSE(onCompactThumb(s.width, s.value, s.minimum, s.maximum, start - 1));
        EXPECT_FALSE(onCompactThumb(s.width, s.value, s.minimum, s.maximum, start + compactThumbLength));
    }
}

// On the way the value follows the pointer at the pixels per step the thumb
// is drawn with, and stays within the range.
TEST(CompactSlider, TheValueFollowsThePointerWithinTheRange)
{
    // 67 pixels: the thumb's edge travels 52 pixels over 100 steps.
    EXPECT_EQ(compactThumbDragValue(67, 80, 0, 100, 47, 47 - 26), 30);
    EXPECT_EQ(compactThumbDragValue(67, 80, 0, 100, 47, 48), 82);  // 1.92 steps, rounded
    EXPECT_EQ(compactThumbDragValue(67, 80, 0, 100, 47, 47 + 30), 100);
    EXPECT_EQ(compactThumbDragValue(67, 80, 0, 100, 47, -200), 0);
    EXPECT_EQ(compactThumbDragValue(25, 15, 0, 35, 10, 12), 22);    // 35 steps over 10 pixels
    // Too narrow to travel: the value stays.
    EXPECT_EQ(compactThumbDragValue(15, 40, 0, 100, 5, 12), 40);
}
