// Meter analysis speed and memory on synthetic click tracks.
//
// Counters: samples_MB is the mono signal as doubles; peak_rss_MB the
// process's peak resident size so far (run one benchmark per process, with
// --benchmark_filter, for a clean figure); its ratio to samples_MB is the
// memory goal (under 3).
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "lib/meter_noncausal/mTracker.h"

namespace {

// Clicks every 0.5 s with an accented, low-pitched click every fourth beat,
// each a 30 ms decaying noise burst.
std::vector<double> clickTrack(double seconds, unsigned fs)
{
    std::vector<double> x(static_cast<std::size_t>(seconds * fs), 0.0);
    uint32_t state = 1;
    int beat = 0;
    for (double t = 0.25; t < seconds; t += 0.5, ++beat) {
        const bool downbeat = beat % 4 == 0;
        const std::size_t start = static_cast<std::size_t>(t * fs);
        for (std::size_t i = 0; i < static_cast<std::size_t>(0.03 * fs) && start + i < x.size(); ++i) {
            state = state * 1664525u + 1013904223u;
            const double noise = (state >> 8) / 16777216.0 - 0.5;
            const double envelope = std::exp(-static_cast<double>(i) / (0.005 * fs));
            const double low = downbeat ? std::sin(2 * M_PI * 80 * i / fs) : 0.0;
            x[start + i] += (downbeat ? 1.0 : 0.5) * envelope * (noise + low);
        }
    }
    return x;
}

double peakRssMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0; // ru_maxrss is in kilobytes on Linux
}

void analyse(benchmark::State& state, double seconds)
{
    const unsigned fs = 44100;
    const std::vector<double> samples = clickTrack(seconds, fs);
    std::size_t beats = 0;
    for (auto _ : state) {
        meterTracker::mTracker tracker(fs);
        tracker.addSamples(samples.data(), static_cast<unsigned>(samples.size()));
        benchmark::DoNotOptimize(tracker.analyse());
        std::vector<double> tatums, beatTimes, bars;
        tracker.getMeter(tatums, beatTimes, bars);
        beats = beatTimes.size();
    }
    const double samplesMegabytes = samples.size() * sizeof(double) / (1024.0 * 1024.0);
    state.counters["samples_MB"] = samplesMegabytes;
    state.counters["peak_rss_MB"] = peakRssMegabytes();
    state.counters["rss_per_samples"] = peakRssMegabytes() / samplesMegabytes;
    state.counters["beats"] = static_cast<double>(beats);
    state.counters["x_realtime"] =
        benchmark::Counter(seconds * state.iterations(), benchmark::Counter::kIsRate);
}

void BM_MeterAnalysisFiveMinutes(benchmark::State& state)
{
    analyse(state, 300.0);
}
BENCHMARK(BM_MeterAnalysisFiveMinutes)->Unit(benchmark::kMillisecond)->MinTime(5.0);

void BM_MeterAnalysisOneHour(benchmark::State& state)
{
    analyse(state, 3600.0);
}
BENCHMARK(BM_MeterAnalysisOneHour)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
