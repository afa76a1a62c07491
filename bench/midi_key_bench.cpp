// A key command of the MIDI editor on a row of 1,000 and of 1,000,000 notes
// in one placement: one that changes nothing (Backspace with no note
// selected) and one that changes the row (pasting a copied note). Each must
// tell whether it was an edit without copying the row. Needs a display (the
// editor lives in a track window); without one every benchmark reports that
// it was skipped.

#include "bench/DisplayBenchmark.h"
#include "bench/TrackPaintScene.h"
#include "model/MidiDataTrack.h"
#include "tracks/MidiTrack.h"
#include "visualisations/MidiTrackEditor.h"
#include "visualisations/ViewShell.h"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace {

constexpr int backspaceKey = 8;

// The row: notes 10 ms apart, the first one copied to the editor's
// clipboard, then none selected.
struct KeyScene : TrackPaintScene<MidiTrack> {
    explicit KeyScene(int notes) : TrackPaintScene("MIDI key bench")
    {
        auto* data = new MidiDataTrack(true);
        const int id = data->addEmptySegment(0.0, notes * 0.01 + 1.0);
        for (int n = 0; n < notes; ++n)
            data->addNote(id, n * 0.01, 0.005, static_cast<std::int8_t>(48 + n % 29), 100, n == 0);
        track = new MidiTrack(data, "bench");
        track->getEditor()->keyCommand(ViewShell::SelectTool, 'c', true);
        data->deselectAllNotes();
    }
};

void BM_KeyChangingNothing(benchmark::State& state)
{
    if (skippedWithoutDisplay(state, "no display: the editor is in a track window"))
        return;
    KeyScene scene(static_cast<int>(state.range(0)));
    MidiTrackEditor* editor = scene.track->getEditor();
    for (auto _ : state)
        benchmark::DoNotOptimize(editor->keyCommand(ViewShell::SelectTool, backspaceKey, true));
}
BENCHMARK(BM_KeyChangingNothing)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

// Each paste adds one note to the row.
void BM_KeyPastingANote(benchmark::State& state)
{
    if (skippedWithoutDisplay(state, "no display: the editor is in a track window"))
        return;
    KeyScene scene(static_cast<int>(state.range(0)));
    MidiTrackEditor* editor = scene.track->getEditor();
    for (auto _ : state)
        benchmark::DoNotOptimize(editor->keyCommand(ViewShell::SelectTool, 'v', true));
}
BENCHMARK(BM_KeyPastingANote)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    return runDisplayBenchmarks(argc, argv);
}
