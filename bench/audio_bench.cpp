// Audio import: a 10-minute stereo 44.1 kHz WAV file read into two tracks,
// without the dialogs (the default import interface shows nothing). Counters:
// the samples' own size and the peak memory the import added beyond it.

#include "model/AudioImportUi.h"
#include "model/Project.h"
#include "model/tests/FakeViews.h"

#include <benchmark/benchmark.h>
#include <sndfile.h>
#include <wx/log.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int rate = 44100;
// 44100 × 600 = 26,460,000 frames per channel, ten minutes.
constexpr sf_count_t frames = sf_count_t(rate) * 600;

// Kilobytes of a field of /proc/self/status ("VmRSS", "VmHWM").
long statusKilobytes(const std::string& field)
{
    // If the file can't be read or has no such field, the loop never matches and the result is 0;
    // strtol skips the blanks between the colon and the number.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field + ":", 0) == 0)
            return std::strtol(line.c_str() + field.size() + 1, nullptr, 10);
    return 0;
}

// Resets the peak resident size to the current one.
void resetPeak()
{
    // Writing 5 to clear_refs makes the kernel set VmHWM back to the current VmRSS, so the next
    // VmHWM reading covers only what follows.
    std::ofstream("/proc/self/clear_refs") << "5";
}

class TenMinuteWav {
public:
    TenMinuteWav()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "korbelt-bench-XXXXXX").string();
        // mkdtemp fills in the X's of pattern's own buffer, giving a fresh directory per process.
        dir_ = mkdtemp(pattern.data());
        path_ = dir_ + "/ten_minutes.wav";
        SF_INFO info{};
        info.channels = 2;
        info.samplerate = rate;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        SNDFILE* file = sf_open(path_.c_str(), SFM_WRITE, &info);
        std::vector<short> block(2 * 65536);
        unsigned noise = 12345;
        // 26,460,000 frames make 403 full 65536-frame blocks and a last one of 48,992 frames, of
        // which only n are written.
        for (sf_count_t done = 0; done < frames; done += 65536) {
            const sf_count_t n = std::min<sf_count_t>(65536, frames - done);
            for (auto& sample : block) {
                // A linear congruential step; its top 16 bits become each sample.
                noise = noise * 1664525u + 1013904223u;
                sample = static_cast<short>(noise >> 16);
            }
            sf_writef_short(file, block.data(), n);
        }
        sf_close(file);
    }
    ~TenMinuteWav()
    {
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    const std::string& path() const { return path_; }

private:
    std::string dir_;
    std::string path_;
};

void BM_ImportTenMinuteStereoWav(benchmark::State& state)
{
    // Static: the file is written once, on the first run, for all iterations, and removed at exit.
    static TenMinuteWav wav;
    wxLogNull quiet;
    // 2 channels × 26,460,000 frames × 2 bytes = 105.84 MB.
    const double samplesMegabytes = 2.0 * frames * sizeof(std::int16_t) / 1e6;
    double extraMegabytes = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        auto host = std::make_unique<FakeHost>();
        auto project = std::make_unique<Project>();
        project->addRulerTrack();
        // Read before the peak reset, so peak minus this is what the import added.
        const long before = statusKilobytes("VmRSS");
        resetPeak();
        state.ResumeTiming();

        benchmark::DoNotOptimize(project->importAudio(wav.path()));

        state.PauseTiming();
        extraMegabytes = std::max(extraMegabytes,
                                  (statusKilobytes("VmHWM") - before) * 1024.0 / 1e6 - samplesMegabytes);
        project.reset();
        host.reset();
        state.ResumeTiming();
    }
    state.counters["samples_MB"] = samplesMegabytes;
    state.counters["peak_beyond_samples_MB"] = extraMegabytes;
    // 600 s of audio per iteration as a rate: how many times faster than real time.
    state.counters["x_realtime"] = benchmark::Counter(600.0 * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ImportTenMinuteStereoWav)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

BENCHMARK_MAIN();
