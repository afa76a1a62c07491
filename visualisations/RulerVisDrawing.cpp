// RulerVis: drawing the time ruler's ticks and labels and the meter's marks,
// and recording what was drawn (the snap search reads it).
#include "visualisations/RulerVis.h"

#include "model/Project.h"
#include "visualisations/PaintInfo.h"
#include "visualisations/RulerScale.h"

#include <wx/dc.h>

namespace {


// Pens of the meter levels: one pixel wide and solid.
const wxColour barColour(0, 0, 0);
const wxColour beatColour(100, 100, 100);
const wxColour tatumColour(255, 0, 0);

} // namespace

// --- drawing -----------------------------------------------------------------

void RulerVis::draw(const PaintInfo& info)
{
    marks.clear();
    if (!info.dc)
        return;
    if (timeRuler)
        drawTimeRuler(info);
    else
        drawMeterMarks(info);
}

// The ticks and labels use the pen, font and text colour the ruler track's
// paint leaves in the drawing context.
void RulerVis::drawTimeRuler(const PaintInfo& info)
{
    wxDC& dc = *info.dc;
    const double spanWidth = info.spanEnd - info.spanStart;
    const int h = info.height;
    TickSteps steps = chooseTickSteps(spanWidth, info.width);
    minorStep = steps.minor;
    majorStep = steps.major;

    for (const RulerTick& tick :
         rulerTicks(info.spanStart, spanWidth, info.width, info.pixelsPerSecond, minorStep, absoluteTime)) {
        dc.DrawLine(tick.x, h, tick.x, static_cast<int>(h / 1.5));
        marks.tickX.push_back(tick.x);
        marks.tickTimes.push_back(tick.time);
    }
    for (const RulerTick& tick :
         rulerTicks(info.spanStart, spanWidth, info.width, info.pixelsPerSecond, majorStep, absoluteTime)) {
        dc.DrawLine(tick.x, h, tick.x, static_cast<int>(h * 0.5));
        marks.tickX.push_back(tick.x);
        marks.tickTimes.push_back(tick.time);
        wxString text = formatTimeLabel(tick.label, majorStep);
        wxCoord textWidth = 0;
        wxCoord textHeight = 0;
        dc.GetTextExtent(text, &textWidth, &textHeight);
        dc.DrawText(text, tick.x - textWidth / 2, 0);
    }
}

void RulerVis::drawMeterMarks(const PaintInfo& info)
{
    Project* project = Project::getCurrent();
    if (!project)
        return;
    wxDC& dc = *info.dc;
    const double spanWidth = info.spanEnd - info.spanStart;
    const int h = info.height;
    MeterLevels levels = meterLevels(manualLevels, showBars, showBeats, showTatums, showGrid, spanWidth);

    // At most one line per pixel column and level: a dense meter (thousands
    // of marks per pixel when zoomed out) would otherwise cost one drawing
    // call per mark. The times stay complete for the snap search.
    std::vector<char> taken;
    auto drawLevel = [&](MeterLevel level, const wxColour& colour, int length, std::vector<double>& times,
                         std::vector<int>& xs) {
        times = project->getMeter(level, info.spanStart, info.spanEnd);
        dc.SetPen(wxPen(colour, 1, wxPENSTYLE_SOLID));
        taken.assign(static_cast<std::size_t>(std::max(info.width, 0)) + 1, 0);
        for (double time : times) {
            int x = timeToX(time, info.spanStart, info.pixelsPerSecond);
            if (x >= 0 && x < static_cast<int>(taken.size())) {
                if (taken[static_cast<std::size_t>(x)])
                    continue;
                taken[static_cast<std::size_t>(x)] = 1;
            }
            dc.DrawLine(x, h - length, x, h);
            xs.push_back(x);
        }
    };
    if (levels.bars)
        drawLevel(MeterLevel::Bars, barColour, 15, marks.barTimes, marks.barX);
    if (levels.beats)
        drawLevel(MeterLevel::Beats, beatColour, 10, marks.beatTimes, marks.beatX);
    if (levels.tatums)
        drawLevel(MeterLevel::Tatums, tatumColour, 5, marks.tatumTimes, marks.tatumX);
    if (levels.grid)
        drawLevel(MeterLevel::Grid, tatumColour, 5, marks.gridTimes, marks.gridX);
}
