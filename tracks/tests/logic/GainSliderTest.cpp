#include "tracks/GainSlider.h"

#include <gtest/gtest.h>

TEST(GainSlider, PositionsAreSinglePrecisionProductsTruncated)
{
    struct Case {
        float value;
        int position;
    };
    // 0.35f x 100 is exactly 35 in single precision (34.99... in double);
    // 0.53f gives 52.99... even in single precision.
    const Case cases[] = {{0.8f, 80}, {0.5f, 50}, {0.35f, 35}, {0.53f, 52}, {1.0f, 100},
                          {0.0f, 0},  {1.5f, 100}, {-0.2f, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(sliderPosition(c.value), c.position) << c.value;
}

TEST(GainSlider, ValuesArePositionsOverAHundredInSinglePrecision)
{
    EXPECT_EQ(sliderValue(35), 0.35f);
    EXPECT_EQ(sliderValue(0), 0.0f);
    EXPECT_EQ(sliderValue(100), 1.0f);
}
