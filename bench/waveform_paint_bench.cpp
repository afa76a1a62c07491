// Painting an audio track 1920 x 200 pixels into a memory bitmap (goal: under
// 5 ms per paint whatever the zoom, also for an hour-long recording fully in
// view), and building the waveform summary of an hour of audio.
// Needs a display; without one every benchmark reports that it was skipped.

#include "bench/DisplayBenchmark.h"
#include "bench/TrackPaintScene.h"
#include "model/AudioDataTrack.h"
#include "model/AudioLibObject.h"
#include "model/AudioSegment.h"
#include "tracks/AudioTrack.h"
#include "tracks/RulerTrack.h"
#include "visualisations/AudioTrackEditor.h"
#include "visualisations/RulerVis.h"

#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/init.h>
#include <wx/log.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

constexpr std::uint32_t hourOfSamples = 3600u * 44100u;

// An hour of mono audio: a tone whose loudness swells and fades every few
// seconds, so the envelope changes from column to column.
struct HourOfAudio {
    HourOfAudio() : store(true)
    {
        store.setName("hour");
        store.setSampleRate(44100);
        store.allocate(hourOfSamples);
        std::vector<std::int16_t> block(65536);
        for (std::uint32_t done = 0; done < hourOfSamples; done += block.size()) {
            const std::uint32_t n = std::min<std::uint32_t>(block.size(), hourOfSamples - done);
            for (std::uint32_t i = 0; i < n; ++i) {
                const double t = (done + i) / 44100.0;
                block[i] = static_cast<std::int16_t>(30000 * std::sin(t * 0.7) * std::sin(t * 2764.6));
            }
            store.append(block.data(), n);
        }
        segment = std::make_unique<AudioSegment>(&store, 0, hourOfSamples);
    }

    AudioLibObject store;
    std::unique_ptr<AudioSegment> segment;
};

HourOfAudio& hour()
{
    static HourOfAudio audio;
    return audio;
}

// A window with id 1 to hold the tracks and their panels, a ruler track for
// the span and an audio track 1920 x 200 pixels showing the hour.
struct WaveformScene : TrackPaintScene<AudioTrack> {
    WaveformScene() : TrackPaintScene("waveform bench")
    {
        rulerTrack = new RulerTrack(true);
        track = new AudioTrack("hour", 0.5f, 0.8f);
        track->setRuler(rulerTrack->getRuler());
        track->getAudioDataTrack()->addSegment(hour().segment.get(), 0.0, 44100);
        setSize(1920, 200);
        paint(); // builds the summary
    }

    RulerTrack* rulerTrack = nullptr;
};

// Argument: the span in milliseconds, starting at 1000 s (the whole hour for
// the widest).
void BM_WaveformPaint(benchmark::State& state)
{
    if (skippedWithoutDisplay(state, "no display: the waveform paints through the toolkit"))
        return;
    WaveformScene scene;
    const double span = state.range(0) / 1000.0;
    const double start = span >= 3600.0 ? 0.0 : 1000.0;
    scene.rulerTrack->getRuler()->setSpan(start, start + span);
    for (auto _ : state)
        scene.paint();
}
BENCHMARK(BM_WaveformPaint)
    ->Arg(3600000)
    ->Arg(600000)
    ->Arg(10000)
    ->Arg(100)
    ->Arg(20)
    ->Unit(benchmark::kMicrosecond);

void BM_WaveformSummaryOfAnHour(benchmark::State& state)
{
    if (skippedWithoutDisplay(state, "no display: the editor belongs to a track window"))
        return;
    WaveformScene scene;
    AudioTrackEditor* editor = scene.track->getEditor();
    for (auto _ : state)
        editor->rebuildSummary();
}
BENCHMARK(BM_WaveformSummaryOfAnHour)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return runDisplayBenchmarks(argc, argv);
}
