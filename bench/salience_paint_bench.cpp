// Painting a MIDI row 1920 x 400 pixels whose salience image shows 30 s of a
// computed 5-minute store (goal: under 10 ms): a paint for a new span
// (render, bitmap, blit), and a repaint of an unchanged view, which draws the
// kept picture again. Needs a display; without one every benchmark reports
// that it was skipped.

#include "analysis/Storage.h"
#include "bench/DisplayBenchmark.h"
#include "model/AudioDataTrack.h"
#include "model/AudioLibObject.h"
#include "model/AudioSegment.h"
#include "tracks/RulerTrack.h"
#include "tracks/Track.h"
#include "visualisations/PaintInfo.h"
#include "visualisations/RulerVis.h"
#include "visualisations/SalienceVisualisation.h"

#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/utils.h>

#include <cmath>
#include <cstdint>
#include <memory>

namespace {

constexpr int rate = 44100;
constexpr std::uint32_t fiveMinutes = 300u * rate;

// A track with notes 36..84, as a MIDI row hands them to its views.
class NoteRow : public Track {
public:
    NoteRow() : Track("notes") {}
    TrackKind kind() const override { return TrackKind::Midi; }
    void serialize(std::ostream&) const override {}
    void serialize(std::istream&) override {}

protected:
    void completePaintInfo(PaintInfo& info) const override
    {
        info.hasNoteRange = true;
        info.lowNote = 36;
        info.highNote = 84;
    }
};

// Five minutes of a melody of harmonic tones, a new note every half second.
struct Recording {
    Recording() : store(true)
    {
        store.setSampleRate(rate);
        store.allocate(fiveMinutes);
        for (std::uint32_t i = 0; i < fiveMinutes; ++i) {
            const int note = 48 + static_cast<int>(i / (rate / 2)) * 7 % 24;
            const double f0 = 440.0 * std::pow(2.0, (note - 69) / 12.0);
            double v = 0.0;
            for (int h = 1; h <= 6; ++h)
                v += 0.08 / h * std::sin(2.0 * M_PI * h * f0 * i / rate);
            store.append(static_cast<std::int16_t>(std::lround(v * 32767.0)));
        }
        segment = std::make_unique<AudioSegment>(&store, 0, fiveMinutes);
    }

    AudioLibObject store;
    std::unique_ptr<AudioSegment> segment;
};

struct SalienceScene {
    SalienceScene()
    {
        Storage::registerFactory();
        parent = new wxFrame(nullptr, 1, "salience bench");
        rulerTrack = new RulerTrack(true);
        data.addSegment(recording.segment.get(), 0.0, rate);
        row = new NoteRow;
        row->setRuler(rulerTrack->getRuler());
        image = new SalienceVisualisation(row);
        row->addVisualisation(image, false);
        image->showInput(&data);
        row->SetClientSize(1920, 400);
        bitmap = wxBitmap(1920, 400, 24);
        rulerTrack->getRuler()->setSpan(0.0, 1.0);
        paint(); // starts the calculation
        auto* store = dynamic_cast<Storage*>(data.getStorage());
        while (store && store->isCalculating()) {
            wxTheApp->ProcessPendingEvents();
            wxMilliSleep(5);
        }
    }
    ~SalienceScene()
    {
        parent->Destroy();
        wxTheApp->ProcessIdle();
    }

    void paint()
    {
        wxMemoryDC dc(bitmap);
        row->render(dc);
    }

    Recording recording;
    AudioDataTrack data{0.5f, 1.0f};
    wxFrame* parent = nullptr;
    RulerTrack* rulerTrack = nullptr;
    NoteRow* row = nullptr;
    SalienceVisualisation* image = nullptr;
    wxBitmap bitmap;
};

// Every paint shows another 30 s: the store renders each time.
void BM_SaliencePaintNewSpan(benchmark::State& state)
{
    if (skippedWithoutDisplay(state, "no display: the image paints through the toolkit"))
        return;
    SalienceScene scene;
    double start = 120.0;
    for (auto _ : state) {
        start = start >= 200.0 ? 120.0 : start + 0.25;
        scene.rulerTrack->getRuler()->setSpan(start, start + 30.0);
        scene.paint();
    }
    state.counters["renders"] = scene.image->getRenderCount();
}
BENCHMARK(BM_SaliencePaintNewSpan)->Unit(benchmark::kMillisecond);

// The same view painted again (a cursor, a neighbouring row): no render.
void BM_SaliencePaintUnchangedView(benchmark::State& state)
{
    if (skippedWithoutDisplay(state, "no display: the image paints through the toolkit"))
        return;
    SalienceScene scene;
    scene.rulerTrack->getRuler()->setSpan(120.0, 150.0);
    scene.paint();
    const int before = scene.image->getRenderCount();
    for (auto _ : state)
        scene.paint();
    state.counters["renders"] = scene.image->getRenderCount() - before;
}
BENCHMARK(BM_SaliencePaintUnchangedView)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return runDisplayBenchmarks(argc, argv);
}
