#include "tracks/GainSlider.h"

int sliderPosition(float value)
{
    // Kept in a float on purpose: 0.35f x 100 is 35.0 in single precision but
    // 34.99999... in double.
    const float product = value * 100.0f;
    // The slider shows 0..100; a gain above 1 (or a damaged value) shows at
    // the end of the range.
    if (!(product > 0.0f))
        return 0;
    if (product >= 100.0f)
        return 100;
    return static_cast<int>(product);
}

float sliderValue(int position)
{
    return static_cast<float>(position) / 100.0f;
}
