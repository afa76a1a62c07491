// Painting a MIDI track row 1920 x 350 pixels into a memory bitmap: about
// 1,000 notes in view (goal: under 5 ms), and 10,000 in view (no goal: one
// rectangle per note). The data holds 100 placements of 10 s with 100 notes
// each, so a narrow span shows a tenth of them; the fetch from the data is
// measured alone too, to show that only the placements overlapping the span
// are read. Needs a display; without one every benchmark reports that it
// was skipped.

#include "bench/DisplayBenchmark.h"
#include "bench/TrackPaintScene.h"
#include "model/MidiDataTrack.h"
#include "tracks/MidiTrack.h"
#include "tracks/RulerTrack.h"
#include "visualisations/RulerVis.h"

#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>

#include <cstdint>

namespace {

constexpr int placements = 100;
constexpr int notesPerPlacement = 100;
constexpr double placementLength = 10.0; // seconds

// A window with id 1 to hold the tracks and their panels, a ruler track for
// the span and the MIDI track. Notes last 1 s, so even the widest span draws
// every one at least a pixel wide.
struct MidiScene : TrackPaintScene<MidiTrack> {
    MidiScene() : TrackPaintScene("MIDI bench")
    {
        rulerTrack = new RulerTrack(true);
        auto* data = new MidiDataTrack(true);
        for (int p = 0; p < placements; ++p) {
            const int id = data->addEmptySegment(p * placementLength, placementLength);
            for (int n = 0; n < notesPerPlacement; ++n) {
                const double start = p * placementLength + n * (placementLength / notesPerPlacement);
                data->addNote(id, start, 1.0, static_cast<std::int8_t>(48 + (n * 7) % 29),
                              static_cast<std::int8_t>(40 + n % 80), n % 10 == 0);
            }
        }
        track = new MidiTrack(data, "bench");
        track->setRuler(rulerTrack->getRuler());
        setSize(1920, 350);
    }

    RulerTrack* rulerTrack = nullptr;
};

// Argument: the span in seconds from 200 s; 100 s shows about 1,000 notes,
// 1000 s (from 0) all 10,000.
void BM_MidiRowPaint(benchmark::State& state)
{
    if (skippedWithoutDisplay(state, "no display: the row paints through the toolkit"))
        return;
    MidiScene scene;
    const double span = static_cast<double>(state.range(0));
    const double start = span >= placements * placementLength ? 0.0 : 200.0;
    scene.rulerTrack->getRuler()->setSpan(start, start + span);
    const std::size_t inView = scene.track->getMidiDataTrack()->getAllNotes(start, span).size();
    for (auto _ : state)
        scene.paint();
    state.counters["notes"] = static_cast<double>(inView);
}
BENCHMARK(BM_MidiRowPaint)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

// The editor's fetch alone: the spans overlapping the view, then each one's notes.
void BM_MidiRowFetch(benchmark::State& state)
{
    if (skippedWithoutDisplay(state, "no display: the track is a window"))
        return;
    MidiScene scene;
    const double span = static_cast<double>(state.range(0));
    const double start = span >= placements * placementLength ? 0.0 : 200.0;
    MidiDataTrack* data = scene.track->getMidiDataTrack();
    for (auto _ : state) {
        std::size_t notes = 0;
        for (const SegmentSpan& s : data->getSegmentSpans(start, span))
            notes += data->getNotes(s.id, start, span).size();
        benchmark::DoNotOptimize(notes);
    }
}
BENCHMARK(BM_MidiRowFetch)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    return runDisplayBenchmarks(argc, argv);
}
