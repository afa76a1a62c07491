// The whole audio callback per 4096-frame block (92.9 ms): mix of 8 stereo
// tracks, live pitch of the input, the time stretcher. Goal: under 10 % of
// the block at rate 0.5. The block that takes a seek (a loop wrap) also fills
// the restarted stretcher with the new place, some four blocks of stretching:
// goal under 25 % of the block at every rate.

#include "model/AudioDataTrack.h"
#include "model/Project.h"
#include "model/tests/AudioTestFiles.h"
#include "model/tests/FakeViews.h"
#include "playback/PlaybackState.h"
#include "playback/Sequencer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

// Eight stereo tracks of 60 s in a project the callback plays at a rate.
struct EightTrackPlayback {
    explicit EightTrackPlayback(float rate)
    {
        host.projectDir = dir.path();
        project = std::make_unique<Project>();
        project->addRulerTrack();
        for (int t = 0; t < 8; ++t) {
            const std::string path = dir.file("t" + std::to_string(t) + ".wav");
            audiotest::writeWav(path, 2, 44100, 44100 * 60, [t](int c, std::int64_t f) {
                return static_cast<std::int16_t>(3000.0 * std::sin(0.01 * (t + 1) * f + c));
            });
            project->importAudio(path);
        }
        playback.project.store(project.get());
        playback.rate.store(rate);
    }

    // One block through the callback, timed for the benchmark; worst keeps
    // the longest.
    void timedBlock(benchmark::State& state, const std::vector<float>& input, std::vector<float>& output,
                    double& worst)
    {
        const auto start = std::chrono::steady_clock::now();
        Sequencer::audioCallback(input.data(), output.data(), 4096, playback);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        worst = std::max(worst, seconds);
        state.SetIterationTime(seconds);
    }

    audiotest::TempDir dir;
    FakeHost host;
    std::unique_ptr<Project> project;
    PlaybackState playback;
};

constexpr double blockBudget = 4096.0 / 44100.0;

void BM_AudioCallback(benchmark::State& state)
{
    EightTrackPlayback bench(static_cast<float>(state.range(0)) / 100.0f);
    std::vector<float> input(4096), output(2 * 4096);
    for (int i = 0; i < 4096; ++i)
        input[i] = static_cast<float>(0.3 * std::sin(2 * M_PI * 330.0 * i / 44100.0));
    double worst = 0.0;
    for (auto _ : state) {
        if (bench.playback.samplePosition.load() > 44100u * 50)
            bench.playback.pendingSeek.store(0);
        bench.timedBlock(state, input, output, worst);
    }
    state.counters["worst_%_of_budget"] = 100.0 * worst / blockBudget;
    state.counters["realtime_x"] = benchmark::Counter(blockBudget * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_AudioCallback)->Arg(50)->Arg(100)->Arg(150)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Every block takes a seek, alternating between two places of the project.
void BM_SeekBlock(benchmark::State& state)
{
    EightTrackPlayback bench(static_cast<float>(state.range(0)) / 100.0f);
    std::vector<float> input(4096, 0.0f), output(2 * 4096);
    for (int i = 0; i < 4; ++i)
        Sequencer::audioCallback(input.data(), output.data(), 4096, bench.playback);
    double worst = 0.0;
    std::uint32_t seeks = 0;
    for (auto _ : state) {
        bench.playback.pendingSeek.store(44100 * (10 + 20 * (++seeks % 2)));
        bench.timedBlock(state, input, output, worst);
    }
    state.counters["worst_%_of_budget"] = 100.0 * worst / blockBudget;
}
BENCHMARK(BM_SeekBlock)->Arg(50)->Arg(80)->Arg(100)->Arg(150)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace

BENCHMARK_MAIN();
