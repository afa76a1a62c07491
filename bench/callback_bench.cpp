// The whole audio callback per 4096-frame block (92.9 ms): mix of 8 stereo
// tracks, live pitch of the input, the time stretcher. Goal: under 10 % of
// the block at rate 0.5. The block that takes a seek swaps in the stretcher
// the seek filled beforehand (on the GUI thread, not timed here), and the
// block that wraps the loop splices the stretcher's input: goal, each no
// more than a normal block at the same rate (the JACK period of 128 or 256
// frames that holds the callback has room for one block's work, no more).
// transforms: the stretcher's Fourier transforms per block, the work that
// the time follows.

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

    // A seek as the sequencer makes it: the new place prepared first.
    void seek(std::uint32_t position) { playback.requestSeek(++tickets, position, true); }

    // Transforms made so far by the stretcher that plays the next block: the
    // spare a pending seek hands over, else the one in place.
    unsigned long transforms() const
    {
        const bool swaps = playback.pendingSeek.load() >= 0 && playback.spareHandedOver.load();
        return (swaps ? playback.spare : playback.stretcher)->transformCount();
    }
    // Those of the stretcher that played the last block.
    unsigned long transformsAfter() const { return playback.stretcher->transformCount(); }

    std::uint32_t tickets = 0;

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
    unsigned long transforms = 0;
    for (auto _ : state) {
        if (bench.playback.samplePosition.load() > 44100u * 50) {
            state.PauseTiming();
            bench.seek(0);
            state.ResumeTiming();
        }
        const unsigned long before = bench.transforms();
        bench.timedBlock(state, input, output, worst);
        transforms += bench.transformsAfter() - before;
    }
    state.counters["transforms"] = static_cast<double>(transforms) / state.iterations();
    state.counters["worst_%_of_budget"] = 100.0 * worst / blockBudget;
    state.counters["realtime_x"] = benchmark::Counter(blockBudget * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_AudioCallback)->Arg(50)->Arg(80)->Arg(100)->Arg(125)->Arg(150)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Every block takes a seek, alternating between two places of the project;
// the preparation of each is not timed.
void BM_SeekBlock(benchmark::State& state)
{
    EightTrackPlayback bench(static_cast<float>(state.range(0)) / 100.0f);
    std::vector<float> input(4096, 0.0f), output(2 * 4096);
    for (int i = 0; i < 4; ++i)
        Sequencer::audioCallback(input.data(), output.data(), 4096, bench.playback);
    double worst = 0.0;
    unsigned long transforms = 0;
    std::uint32_t seeks = 0;
    for (auto _ : state) {
        state.PauseTiming();
        bench.seek(44100 * (10 + 20 * (++seeks % 2)));
        const TimeStretcher* taking = bench.playback.spare.get();
        const unsigned long before = taking->transformCount();
        state.ResumeTiming();
        bench.timedBlock(state, input, output, worst);
        transforms += taking->transformCount() - before;
    }
    state.counters["worst_%_of_budget"] = 100.0 * worst / blockBudget;
    state.counters["transforms"] = static_cast<double>(transforms) / state.iterations();
}
BENCHMARK(BM_SeekBlock)->Arg(50)->Arg(80)->Arg(100)->Arg(125)->Arg(150)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

// A loop of 4000 samples at 10 s: most blocks wrap once or twice.
void BM_WrapBlock(benchmark::State& state)
{
    EightTrackPlayback bench(static_cast<float>(state.range(0)) / 100.0f);
    std::vector<float> input(4096, 0.0f), output(2 * 4096);
    bench.playback.loop.store(PlaybackState::packLoop(44100 * 10, 44100 * 10 + 4000));
    bench.seek(44100 * 10);
    for (int i = 0; i < 4; ++i)
        Sequencer::audioCallback(input.data(), output.data(), 4096, bench.playback);
    double worst = 0.0;
    unsigned long transforms = 0;
    for (auto _ : state) {
        const unsigned long before = bench.transforms();
        bench.timedBlock(state, input, output, worst);
        transforms += bench.transformsAfter() - before;
    }
    state.counters["worst_%_of_budget"] = 100.0 * worst / blockBudget;
    state.counters["transforms"] = static_cast<double>(transforms) / state.iterations();
}
BENCHMARK(BM_WrapBlock)->Arg(50)->Arg(80)->Arg(100)->Arg(125)->Arg(150)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace

BENCHMARK_MAIN();
