/*
 * Maps pitch estimates to frame indices, frame values to note positions and pixel rows, and slider
 * positions to estimation thresholds.
 */
#include "visualisations/PitchCurve.h"

#include <cmath>

int pitchFrameIndex(double seconds)
{
    // An estimate at 1.0 s goes to round(0.8 x 21.533203125) = round(17.23), frame 17.
    const double frame = std::round((seconds - pitchEstimateDelay) * pitchFramesPerSecond);
    // The negated test also sends a NaN time to frame 0.
    if (!(frame > 0.0))
        return 0;
    // Far past the array (and beyond int) is as good as just past it.
    return frame < pitchFrameCount ? static_cast<int>(frame) : pitchFrameCount;
}

bool pitchFramesFit(int k)
{
    return k >= 0 && k + 1 < pitchFrameCount;
}

double pitchFrameNote(float value)
{
    return 57.0 + 12.0 * std::log2(value / 440.0);
}

int pitchCurveY(double note, int height, int low, int high)
{
    const double rowHeight = static_cast<double>(height) / (high - low + 1);
    return static_cast<int>(rowHeight * (high - (note - 0.5)));
}

bool pitchFramesJoined(float previous, float current)
{
    if (previous == 0.0f || current == 0.0f)
        return false;
    return std::fabs(pitchFrameNote(current) - pitchFrameNote(previous)) < 2.0;
}

float yinThresholdForSlider(int position)
{
    return static_cast<float>(50 - position) / 50.0f;
}
