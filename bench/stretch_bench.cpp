// The time stretcher per 4096-frame block: the budget of one block is
// 4096 / 44100 s = 92.9 ms. Goal: mean at most 2 % of it (1.86 ms) at rate
// 0.75 and the worst block under 5 % at every rate of the range.

#include "playback/PlaybackRate.h"
#include "playback/TimeStretcher.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

namespace {

constexpr int N = 4096;

// A tone with a few partials and an onset every half second, so that the
// transient path runs too.
std::vector<float> music(long first, int count)
{
    std::vector<float> x(count);
    for (int i = 0; i < count; ++i) {
        const long t = first + i;
        const double s = t / 44100.0;
        const double env = std::exp(-6.0 * std::fmod(s, 0.5));
        x[i] = static_cast<float>(env * (0.3 * std::sin(2 * M_PI * 220 * s) + 0.2 * std::sin(2 * M_PI * 660 * s) +
                                         0.1 * std::sin(2 * M_PI * 1250 * s)));
    }
    return x;
}

void BM_StretchBlock(benchmark::State& state)
{
    const double rate = state.range(0) / 100.0;
    const int n = PlaybackRate::projectSamples(N, rate);
    // Ten seconds of input, fed block by block in a loop.
    const std::vector<float> source = music(0, 441000 + 2 * n);
    std::vector<float> left(n), right(n);
    TimeStretcher stretcher(N);
    long position = 0;
    double worst = 0.0;
    for (auto _ : state) {
        if (position + n > 441000)
            position = 0;
        std::copy(source.begin() + position, source.begin() + position + n, left.begin());
        std::copy(source.begin() + position, source.begin() + position + n, right.begin());
        position += n;
        const auto start = std::chrono::steady_clock::now();
        const TimeStretcher::Output out = stretcher.process(left.data(), right.data(), n);
        benchmark::DoNotOptimize(out.left[N - 1]);
        stretcher.clearOutput();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        worst = std::max(worst, seconds);
        state.SetIterationTime(seconds);
    }
    const double budget = static_cast<double>(N) / 44100.0;
    state.counters["worst_%_of_budget"] = 100.0 * worst / budget;
    state.counters["realtime_x"] =
        benchmark::Counter(budget * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_StretchBlock)->Arg(50)->Arg(75)->Arg(80)->Arg(100)->Arg(125)->Arg(150)
    ->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

BENCHMARK_MAIN();
