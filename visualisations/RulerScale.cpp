/*
 * Ruler arithmetic with no shared state. Step sizes come from a fixed table, chosen by the time
 * that 16 pixels cover. Ticks are laid out from a step and the pixel scale, and labels take their
 * format from the major step. Snap targets are the nearest entries of mark lists.
 */
#include "visualisations/RulerScale.h"

#include <cmath>
#include <cstdio>
#include <iomanip>
#include <locale>
#include <sstream>

namespace {

// The step table is kept in single precision: the steps below one second are
// the float values nearest to 0.001, 0.01 and 0.1, and the ticks follow them.
const float tickStepTable[] = {0.001f, 0.01f, 0.1f, 1.f, 5.f, 10.f, 30.f, 60.f, 300.f, 900.f, 1800.f, 3600.f};
const int tickStepCount = sizeof tickStepTable / sizeof tickStepTable[0];

// Negative and NaN values become 0 before the cast, since converting them to unsigned directly
// would be undefined.
unsigned wholeNonNegative(double value)
{
    return value > 0.0 ? static_cast<unsigned>(value) : 0u;
}

} // namespace

TickSteps chooseTickSteps(double spanSeconds, int widthPixels)
{
    // v is the seconds that 16 pixels show: 10 s on 800 pixels gives 0.2, so the minor step is 1 s
    // and the major 5 s. A width of 0 makes v infinite (NaN for a zero span), no entry passes, and
    // the fallback below is taken.
    double v = 16.0 * spanSeconds / widthPixels;
    // Only the steps up to 1800 s are candidates: each needs a next entry.
    for (int i = 0; i + 1 < tickStepCount; ++i)
        if (tickStepTable[i] > v)
            return {tickStepTable[i], tickStepTable[i + 1]};
    // Past 1800 s per 16 pixels, minor ticks fall hourly and major ticks daily.
    return {3600.0, 86400.0};
}

std::vector<RulerTick> rulerTicks(double spanStart, double spanSeconds, int widthPixels, double pixelsPerSecond,
                                  double step, bool absolute)
{
    std::vector<RulerTick> ticks;
    // A zero, negative or NaN step would never advance offset, so it gives no ticks, as do a
    // non-finite span or scale.
    if (!(step > 0.0) || !std::isfinite(spanSeconds) || !std::isfinite(pixelsPerSecond))
        return ticks;
    // The cap is one tick per pixel column plus one; a width of 0 or less still allows a single
    // tick.
    size_t limit = widthPixels > 0 ? static_cast<size_t>(widthPixels) + 1 : 1;
    // Absolute ticks at spanStart 12.3 with step 5: offset 5 - 2.3 = 2.7, so the first tick is at
    // 15.0 s, labelled 15.0.
    double offset = absolute ? step - std::fmod(spanStart, step) : 0.0;
    double labelBase = absolute ? spanStart : 0.0;
    while (spanSeconds > offset && ticks.size() < limit) {
        ticks.push_back({static_cast<int>(offset * pixelsPerSecond), spanStart + offset, labelBase + offset});
        offset += step;
    }
    return ticks;
}

std::string formatTimeLabel(double value, double majorStep)
{
    // Below 30 s the label is plain seconds: 7.25 under a 0.1 s step reads "7.25", and 7 under a 5
    // s step reads " 7" through setw(2).
    if (majorStep < 30.0) {
        // Fixed notation in the classic locale, whatever the user's locale
        // says about decimal separators.
        std::ostringstream out;
        out.imbue(std::locale::classic());
        if (majorStep < 1.0)
            out << std::fixed << std::setprecision(2) << value;
        else
            out << std::fixed << std::setprecision(0) << std::setw(2) << value;
        return out.str();
    }
    char text[64];
    // Under an hour, 125 s gives "2:05"; from an hour on, 5400 s gives "1 h 30 min".
    if (majorStep < 3600.0)
        std::snprintf(text, sizeof text, "%u:%02u", wholeNonNegative(value / 60.0),
                      wholeNonNegative(std::fmod(value, 60.0)));
    else
        std::snprintf(text, sizeof text, "%u h %02u min", wholeNonNegative(value / 3600.0),
                      wholeNonNegative(std::fmod(value, 3600.0) / 60.0));
    return text;
}

int timeToX(double time, double spanStart, double pixelsPerSecond)
{
    return static_cast<int>((time - spanStart) * pixelsPerSecond);
}

MeterLevels meterLevels(bool manualLevels, bool showBars, bool showBeats, bool showTatums, bool showGrid,
                        double spanSeconds)
{
    if (manualLevels)
        return {showBars, showBeats, showTatums, showGrid};
    return {true, spanSeconds < 30.0, spanSeconds < 15.0, false};
}

double findNearest(const std::vector<double>& times, double t)
{
    if (times.empty())
        return -1.0;
    double best = times.front();
    for (double time : times)
        if (std::fabs(time - t) < std::fabs(best - t))
            best = time;
    return best;
}

double nearestOf(const std::vector<const std::vector<double>*>& lists, double t)
{
    bool found = false;
    double result = t;
    for (const std::vector<double>* list : lists) {
        double candidate = findNearest(*list, t);
        if (candidate == -1.0)
            continue;
        if (!found || std::fabs(candidate - t) < std::fabs(result - t)) {
            result = candidate;
            found = true;
        }
    }
    return result;
}
