// Painting a ruler track 1920 pixels wide into a memory bitmap (goal: under
// 2 ms per paint), as a time ruler and as a meter ruler showing every level.
// Needs a display; without one every benchmark reports that it was skipped.

#include "bench/DisplayBenchmark.h"
#include "bench/TrackPaintScene.h"
#include "model/MeterResult.h"
#include "model/Project.h"
#include "tracks/RulerTrack.h"
#include "visualisations/RulerVis.h"

#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/init.h>
#include <wx/log.h>

#include <cstdlib>
#include <memory>

namespace {

// A window with id 1 to hold the track and its panel, and a ruler track
// 1920 x 23 pixels showing span seconds.
struct RulerScene : TrackPaintScene<RulerTrack> {
    explicit RulerScene(double spanSeconds) : TrackPaintScene("ruler bench")
    {
        track = new RulerTrack(true);
        setSize(1920, 23);
        track->getRuler()->setSpan(0.0, spanSeconds);
    }
};

void BM_TimeRulerPaint(benchmark::State& state)
{
    if (skippedWithoutDisplay(state, "no display: the ruler paints through the toolkit"))
        return;
    RulerScene scene(static_cast<double>(state.range(0)));
    for (auto _ : state)
        scene.paint();
}
BENCHMARK(BM_TimeRulerPaint)->Arg(10)->Arg(600)->Arg(36000)->Unit(benchmark::kMicrosecond);

void BM_MeterRulerPaint(benchmark::State& state)
{
    if (skippedWithoutDisplay(state, "no display: the ruler paints through the toolkit"))
        return;
    // A ten-minute meter at 120 beats per minute, four beats to the bar and
    // four tatums to the beat; a 14 s view shows all three levels.
    auto project = std::make_unique<Project>();
    auto* result = new MeterResult;
    result->bars = new std::vector<double>;
    result->beats = new std::vector<double>;
    result->tatums = new std::vector<double>;
    for (int tatum = 0; tatum < 600 * 8; ++tatum) {
        const double time = tatum * 0.125;
        result->tatums->push_back(time);
        if (tatum % 4 == 0)
            result->beats->push_back(time);
        if (tatum % 16 == 0)
            result->bars->push_back(time);
    }
    project->setMeter(result);
    RulerScene scene(static_cast<double>(state.range(0)));
    scene.track->getRuler()->setMeterRulerByZoom();
    for (auto _ : state)
        scene.paint();
}
BENCHMARK(BM_MeterRulerPaint)->Arg(14)->Arg(120)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    return runDisplayBenchmarks(argc, argv);
}
