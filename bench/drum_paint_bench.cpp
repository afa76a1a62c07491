// Painting a drum track 1920 x 400 pixels with 8 drum strips and a band-accent
// view into a memory bitmap (goal: under 10 ms per paint), over five minutes
// of band-accent signals; and recomputing one strip after its weights change
// (a slider step) for an hour of signals.
// Needs a display; without one every benchmark reports that it was skipped.

#include "bench/DisplayBenchmark.h"
#include "bench/TrackPaintScene.h"
#include "model/MeterResult.h"
#include "model/Project.h"
#include "tracks/RulerTrack.h"
#include "tracks/Track.h"
#include "tracks/TrackLabel.h"
#include "visualisations/BandAccents.h"
#include "visualisations/Drumtrans.h"
#include "visualisations/PaintInfo.h"
#include "visualisations/RulerVis.h"

#include <benchmark/benchmark.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

// A MIDI-like track showing keys 35..50, with a panel for the strips' groups.
class DrumTrack : public Track {
public:
    DrumTrack() : Track("drums"), panel(new TrackLabel) { setLabel(panel.get()); }
    TrackKind kind() const override { return TrackKind::Midi; }
    void serialize(std::ostream&) const override {}
    void serialize(std::istream&) override {}
    std::unique_ptr<TrackLabel> panel;

protected:
    void completePaintInfo(PaintInfo& info) const override
    {
        info.hasNoteRange = true;
        info.lowNote = 35;
        info.highNote = 50;
        info.rowHeight = info.height / 16.0;
    }
};

// Band accents of seconds of audio: every band pulses at its own rate.
void setAccents(Project& project, int seconds)
{
    auto* result = new MeterResult;
    result->bars = new std::vector<double>{0.0, 2.0};
    result->beats = new std::vector<double>{0.0, 0.5};
    result->tatums = new std::vector<double>{0.0, 0.25};
    result->bandAccents = new std::vector<std::vector<double>*>;
    const int frames = static_cast<int>(seconds * 172.265625);
    for (int band = 0; band < 37; ++band) {
        auto* signal = new std::vector<double>(band == 36 ? 0 : frames);
        for (int f = 0; f < static_cast<int>(signal->size()); ++f)
            (*signal)[f] = std::fabs(std::sin(f * (0.01 + band * 0.003)));
        result->bandAccents->push_back(signal);
    }
    project.setMeter(result);
}

struct DrumScene : TrackPaintScene<DrumTrack> {
    DrumScene() : TrackPaintScene("drum bench")
    {
        rulerTrack = new RulerTrack(true);
        track = new DrumTrack;
        track->setRuler(rulerTrack->getRuler());
        for (int key : {35, 36, 38, 40, 42, 44, 46, 49})
            track->addVisualisation(new Drumtrans(track, key), true);
        track->addVisualisation(new BandAccents(track), false);
        setSize(1920, 400);
        rulerTrack->getRuler()->setSpan(100.0, 110.0);
        paint(); // fetches and sums the signals once
    }
    ~DrumScene()
    {
        // The strips take their groups out of the panel, so the track goes first.
        std::unique_ptr<TrackLabel> panel = std::move(track->panel);
        track->Destroy();
        panel.reset();
    }

    RulerTrack* rulerTrack = nullptr;
};

void BM_DrumTrackPaint(benchmark::State& state)
{
    if (skippedWithoutDisplay(state, "no display: the strips paint through the toolkit"))
        return;
    Project project;
    setAccents(project, 300);
    DrumScene scene;
    for (auto _ : state)
        scene.paint();
}
BENCHMARK(BM_DrumTrackPaint)->Unit(benchmark::kMicrosecond);

// One slider step on an hour of signals: the weights change, the next paint
// sums all 37 bands again.
void BM_DrumStripRecomputeOfAnHour(benchmark::State& state)
{
    if (skippedWithoutDisplay(state, "no display: the strip lives in a track window"))
        return;
    Project project;
    setAccents(project, 3600);
    DrumScene scene;
    auto* strip = dynamic_cast<Drumtrans*>(scene.track->getVisualisations().at(1));
    int start = 0;
    for (auto _ : state) {
        strip->setBandWindow(start++ % 30, 3);
        scene.paint();
    }
}
BENCHMARK(BM_DrumStripRecomputeOfAnHour)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return runDisplayBenchmarks(argc, argv);
}
