#pragma once
// The arithmetic of the time ruler and its meter marks, as plain functions of
// numbers so that tick placement and labels can be checked without a window.
// Times are seconds; x positions are pixels from the left edge of the track.

#include <string>
#include <vector>

// Minor and major (labelled) tick steps of the time ruler, seconds.
struct TickSteps {
    double minor;
    double major;
};

// Chooses the tick steps for a span of spanSeconds shown on widthPixels
// pixels: the first step of the table strictly longer than the time that
// 16 pixels show becomes the minor step, the next entry the major step.
TickSteps chooseTickSteps(double spanSeconds, int widthPixels);

// One tick of the time ruler.
struct RulerTick {
    int x;        // pixel column
    double time;  // seconds
    double label; // label value (major ticks only): absolute time or offset from the span start
};

// Ticks of one step across the span [spanStart, spanStart + spanSeconds].
// Absolute: the first tick is the first multiple of the step after the span
// start (a tick exactly at the start is skipped, as the step minus the
// remainder is a whole step); relative: ticks start at the span start.
// No tick is placed at the span end. At most widthPixels + 1 ticks are
// given, so a huge span or a step that no longer advances cannot run away.
std::vector<RulerTick> rulerTicks(double spanStart, double spanSeconds, int widthPixels, double pixelsPerSecond,
                                  double step, bool absolute);

// The text of a major tick's label for a value in seconds under the given
// major step: "%.2f" below 1 s, "%2.0f" below 30 s, "m:ss" below an hour,
// "h h mm min" from an hour on.
std::string formatTimeLabel(double value, double majorStep);

// The pixel column of a time: (time - spanStart) x pixelsPerSecond, truncated.
int timeToX(double time, double spanStart, double pixelsPerSecond);

// The meter levels a meter ruler draws.
struct MeterLevels {
    bool bars;
    bool beats;
    bool tatums;
    bool grid;
};

// Levels by zoom: bars always, beats below 30 s of span, tatums below 15 s,
// no grid. Manual levels: each level when its switch is on.
MeterLevels meterLevels(bool manualLevels, bool showBars, bool showBeats, bool showTatums, bool showGrid,
                        double spanSeconds);

// The element of times nearest to t (the first of equal distances), or -1
// for an empty list.
double findNearest(const std::vector<double>& times, double t);

// The snap target among candidate mark lists searched in order: the first
// list with a mark gives the candidate, a later list's nearest mark replaces
// it only when strictly closer. t itself when no list has a mark.
double nearestOf(const std::vector<const std::vector<double>*>& lists, double t);
