// Pitch salience speed: the salience function over 5 minutes of 44.1 kHz mono
// in the store's blocks on one core (goal: at least 150 times faster than real
// time), a whole store calculation on its worker, and rendering the image for
// a 1920 x 400 row (goal: under 10 ms).
//
// Counters: realtime_factor is audio seconds per second of computation.
#include <benchmark/benchmark.h>

#include "analysis/SalienceAnalyserThread.h"
#include "analysis/Storage.h"
#include "analysis/VisSalienceFunction.h"
#include "model/AudioDataTrack.h"
#include "model/AudioLibObject.h"
#include "model/AudioSegment.h"

#include <wx/app.h>
#include <wx/init.h>
#include <wx/utils.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

constexpr int rate = 44100;

// A melody of harmonic tones, a new note every half second, with some noise.
std::vector<double> music(double seconds)
{
    std::vector<double> x(static_cast<std::size_t>(seconds * rate));
    std::uint32_t state = 1;
    for (std::size_t i = 0; i < x.size(); ++i) {
        const int note = 48 + static_cast<int>(i / (rate / 2)) * 7 % 24;
        const double f0 = 440.0 * std::pow(2.0, (note - 69) / 12.0);
        double v = 0.0;
        for (int h = 1; h <= 6; ++h)
            v += 0.08 / h * std::sin(2.0 * M_PI * h * f0 * i / rate);
        state = state * 1664525u + 1013904223u;
        x[i] = v + 0.01 * ((state >> 8) / 16777216.0 - 0.5);
    }
    return x;
}

std::vector<double> grid()
{
    std::vector<double> f(1500);
    for (int i = 0; i < 1500; ++i)
        f[i] = 15.0 * std::pow(920.0 / 15.0, i / 1500.0);
    return f;
}

// The function alone, block by block as the worker calls it.
void SalienceFunctionFiveMinutes(benchmark::State& state)
{
    const double seconds = 300.0;
    const std::vector<double> x = music(seconds);
    const std::vector<double> f = grid();
    const int n = static_cast<int>(x.size());
    for (auto _ : state) {
        VisSalienceFunction function(rate, 4096, 1024, 15.0, 920.0);
        int frames = 0;
        for (int start = 0, length = SalienceAnalyserThread::blockLength;;) {
            const bool last = start + length >= n;
            if (last)
                length = n - start;
            benchmark::DoNotOptimize(function.calculate(x.data() + start, length, f, 0.0, 1.9));
            frames += function.getFrameCount();
            if (last)
                break;
            start += length - SalienceAnalyserThread::blockOverlap;
        }
        benchmark::DoNotOptimize(frames);
    }
    state.counters["realtime_factor"] =
        benchmark::Counter(seconds * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(SalienceFunctionFiveMinutes)->Unit(benchmark::kMillisecond)->UseRealTime();

// A track of the given samples, as the import makes it.
struct Track {
    AudioLibObject store{true};
    std::unique_ptr<AudioSegment> segment;
    AudioDataTrack track{0.5f, 1.0f};

    explicit Track(const std::vector<double>& x)
    {
        store.setSampleRate(rate);
        store.allocate(static_cast<std::uint32_t>(x.size()));
        for (double v : x)
            store.append(static_cast<std::int16_t>(std::lround(std::clamp(v, -1.0, 1.0) * 32767.0)));
        segment = std::make_unique<AudioSegment>(&store, 0, static_cast<std::uint32_t>(x.size()));
        track.addSegment(segment.get(), 0.0, rate);
    }
};

void runToEnd(Storage& store)
{
    while (store.isCalculating()) {
        wxAppConsole::GetInstance()->ProcessPendingEvents();
        wxMilliSleep(1);
    }
}

// The store's whole calculation on its worker, from the first render to the
// completion event: samples read, matrix made, all blocks written.
void StoreCalculationFiveMinutes(benchmark::State& state)
{
    const double seconds = 300.0;
    Track source(music(seconds));
    std::vector<std::uint8_t> rgb;
    for (auto _ : state) {
        Storage store(&source.track);
        store.render(0.0, 1.0, 100.0, 800.0, 1, 1, rgb);
        runToEnd(store);
    }
    state.counters["realtime_factor"] =
        benchmark::Counter(seconds * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(StoreCalculationFiveMinutes)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// One paint of a 1920 x 400 row showing 30 s of a computed 5-minute store.
void RenderRow1920x400(benchmark::State& state)
{
    Track source(music(300.0));
    Storage store(&source.track);
    std::vector<std::uint8_t> rgb;
    store.render(0.0, 1.0, 100.0, 800.0, 1, 1, rgb);
    runToEnd(store);
    const double fLow = 8.1758 * std::pow(2.0, 35.5 / 12.0);
    const double fHigh = 8.1758 * std::pow(2.0, 84.5 / 12.0);
    for (auto _ : state) {
        store.render(120.0, 150.0, fLow, fHigh, 1920, 400, rgb);
        benchmark::DoNotOptimize(rgb.data());
    }
}
BENCHMARK(RenderRow1920x400)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    wxInitializer toolkit;
    if (!toolkit.IsOk())
        return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
