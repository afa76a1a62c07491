/*
 * Works out what one salience paint asks the store for and converts the slider positions and the
 * chooser's answer. salienceRequest returns an invalid request for no pixels, inverted notes, or a
 * pixel duration that is zero, negative, NaN or infinite, and otherwise moves the start back to a
 * whole pixel column.
 */
#include "visualisations/SalienceImageGeometry.h"

#include "visualisations/WaveformImage.h"

#include <cmath>

double noteFrequency(double note)
{
    return 8.1758 * std::pow(2.0, note / 12.0);
}

SalienceRequest salienceRequest(double spanStart, double spanEnd, int width, int height, int highNote,
                                int lowNote)
{
    SalienceRequest request;
    if (width <= 0 || height <= 0 || highNote < lowNote)
        return request;
    const double d = (spanEnd - spanStart) / width;
    if (!(d > 0.0) || !std::isfinite(d) || !std::isfinite(spanStart))
        return request;
    request.t0 = firstColumnTime(spanStart, d);
    request.t1 = spanEnd;
    // Half a note outward at each end, so the top and bottom rows cover their whole note; e.g.
    // note 69 gives 440 × 2^(1/24) ≈ 452.9 Hz.
    request.fHigh = noteFrequency(highNote + 0.5);
    request.fLow = noteFrequency(lowNote - 0.5);
    request.valid = true;
    return request;
}

double negWeightOfSlider(int position)
{
    return -position / 100.0;
}

double gainOfSlider(int position)
{
    return position / 50.0 + 1.0;
}

int inputIndexOfChoice(int answer, int count)
{
    return answer >= 0 && answer < count ? answer : 0;
}
