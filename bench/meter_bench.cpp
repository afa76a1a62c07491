// Meter analysis speed and memory.
//
// BM_MeterPath/<minutes>: the whole path an analysis takes in the program,
// from a project's 16-bit samples (an audio store with one placement)
// through the analysis worker to the result it delivers, for a click track
// rendered straight into the store. Counters: samples_MB is the signal as
// doubles; peak_rss_MB the process's peak resident size so far, the store's
// samples included; rss_per_samples their ratio (goal: at most 1.0). The peak
// is per process: run one length per process, with --benchmark_filter, for a
// clean figure.
//
// BM_MeterTracker*: the tracker alone on five minutes of a rendered band
// (drums, bass and chords) and of clicks, the input given as doubles;
// x_realtime is seconds of audio analysed per second.
//
// BM_SnapThreeHours: snapping three hours of beats to tatums and bars to
// beats.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <wx/event.h>
#include <wx/init.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "analysis/MeterAnalyserThread.h"
#include "lib/meter_noncausal/mTracker.h"
#include "lib/meter_noncausal/tests/SyntheticAudio.h"
#include "model/AudioDataTrack.h"
#include "model/AudioLibObject.h"
#include "model/AudioSegment.h"
#include "model/MeterResult.h"

namespace {

constexpr unsigned fs = 44100;

double peakRssMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0; // ru_maxrss is in kilobytes on Linux
}

// Clicks every 0.5 s with an accented, low-pitched click every fourth beat,
// each a 30 ms decaying noise burst, written a second at a time into store
// so that no copy of the whole signal as doubles is ever made.
void renderClicks(AudioLibObject& store, double seconds)
{
    const std::size_t total = static_cast<std::size_t>(seconds * fs);
    store.setSampleRate(fs);
    store.allocate(static_cast<std::uint32_t>(total));
    std::vector<double> chunk;
    std::vector<std::int16_t> quantised;
    uint32_t state = 1;
    for (std::size_t first = 0; first < total; first += fs) {
        const std::size_t n = std::min<std::size_t>(fs, total - first);
        chunk.assign(n, 0.0);
        const double begin = static_cast<double>(first) / fs;
        // Clicks start at 0.25 s + k/2 s and last 30 ms: the ones that reach
        // into this second start at most 30 ms before it.
        for (long k = std::max(0L, static_cast<long>(std::floor((begin - 0.28) / 0.5))); ; ++k) {
            const double t = 0.25 + 0.5 * k;
            if (t >= begin + 1.0 || t >= seconds)
                break;
            const bool downbeat = k % 4 == 0;
            const std::size_t start = static_cast<std::size_t>(t * fs);
            for (std::size_t i = 0; i < static_cast<std::size_t>(0.03 * fs); ++i) {
                state = state * 1664525u + 1013904223u;
                const double noise = (state >> 8) / 16777216.0 - 0.5;
                if (start + i < first || start + i >= first + n)
                    continue;
                const double envelope = std::exp(-static_cast<double>(i) / (0.005 * fs));
                const double low = downbeat ? std::sin(2 * M_PI * 80 * i / fs) : 0.0;
                chunk[start + i - first] += (downbeat ? 1.0 : 0.5) * envelope * (noise + low);
            }
        }
        quantised.resize(n);
        for (std::size_t i = 0; i < n; ++i)
            quantised[i] = static_cast<std::int16_t>(std::lround(std::clamp(chunk[i], -1.0, 1.0) * 32767.0));
        store.append(quantised.data(), static_cast<std::uint32_t>(n));
    }
}

void BM_MeterPath(benchmark::State& state)
{
    const double seconds = 60.0 * state.range(0);
    AudioLibObject store(true);
    renderClicks(store, seconds);
    AudioSegment segment(&store, 0, store.getLength());
    AudioDataTrack track(0.5f, 0.8f);
    track.addSegment(&segment, 0.0, fs);
    wxEvtHandler receiver;
    std::size_t beats = 0;
    for (auto _ : state) {
        MeterAnalyserThread worker(&receiver, &track, seconds, 1);
        worker.Create();
        worker.Run();
        worker.Wait(wxTHREAD_WAIT_BLOCK);
        const std::unique_ptr<MeterResult> result = worker.takeResult();
        beats = result ? result->beats->size() : 0;
        receiver.DeletePendingEvents();
    }
    const double samplesMegabytes = seconds * fs * sizeof(double) / (1024.0 * 1024.0);
    state.counters["samples_MB"] = samplesMegabytes;
    state.counters["peak_rss_MB"] = peakRssMegabytes();
    state.counters["rss_per_samples"] = peakRssMegabytes() / samplesMegabytes;
    state.counters["beats"] = static_cast<double>(beats);
    state.counters["x_realtime"] = benchmark::Counter(seconds * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MeterPath)->Arg(1)->Arg(10)->Arg(60)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

void analyseDoubles(benchmark::State& state, const std::vector<double>& samples)
{
    std::size_t beats = 0;
    for (auto _ : state) {
        meterTracker::mTracker tracker(fs);
        tracker.addSamples(samples.data(), static_cast<unsigned>(samples.size()));
        benchmark::DoNotOptimize(tracker.analyse());
        std::vector<double> tatums, beatTimes, bars;
        tracker.getMeter(tatums, beatTimes, bars);
        beats = beatTimes.size();
    }
    const double seconds = static_cast<double>(samples.size()) / fs;
    state.counters["beats"] = static_cast<double>(beats);
    state.counters["x_realtime"] = benchmark::Counter(seconds * state.iterations(), benchmark::Counter::kIsRate);
}

void BM_MeterTrackerBandFiveMinutes(benchmark::State& state)
{
    analyseDoubles(state, testaudio::bandMixture(fs, 300.0));
}
BENCHMARK(BM_MeterTrackerBandFiveMinutes)->Unit(benchmark::kMillisecond)->MinTime(5.0)->UseRealTime();

void BM_MeterTrackerClicksFiveMinutes(benchmark::State& state)
{
    analyseDoubles(state, testaudio::clickTrack(fs, 300.0, 0.5, 4).samples);
}
BENCHMARK(BM_MeterTrackerClicksFiveMinutes)->Unit(benchmark::kMillisecond)->MinTime(5.0)->UseRealTime();

void BM_SnapThreeHours(benchmark::State& state)
{
    // Tatums every 0.25 s, beats every 0.5 s slightly off them.
    std::vector<double> tatums, beats;
    for (double t = 0.0; t < 3 * 3600.0; t += 0.25)
        tatums.push_back(t);
    for (double t = 0.01; t < 3 * 3600.0; t += 0.5)
        beats.push_back(t);
    for (auto _ : state) {
        std::vector<double> snapped = beats;
        MeterAnalyserThread::snapToNearest(snapped, tatums);
        benchmark::DoNotOptimize(snapped.data());
    }
}
BENCHMARK(BM_SnapThreeHours)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // The worker is a toolkit thread: the base library must be started.
    wxInitializer toolkit;
    if (!toolkit.IsOk())
        return 1;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
