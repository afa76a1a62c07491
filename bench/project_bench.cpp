// Saving and loading a synthetic project of 10,000 objects: a ruler track and
// 4,999 MIDI tracks with their data tracks, plus a meter with 36 band-accent
// signals. Goal: under 0.2 s for each direction.

#include "model/MeterResult.h"
#include "model/Project.h"
#include "model/ProjectFile.h"
#include "model/Serialize.h"
#include "model/tests/FakeViews.h"

#include <benchmark/benchmark.h>
#include <wx/log.h>

#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

// Drops every log record, so messages from building, writing and reading go nowhere during the
// runs.
class SilentLog : public wxLog {
protected:
    void DoLogRecord(wxLogLevel, const wxString&, const wxLogRecordInfo&) override {}
};

// With the ruler track this makes 5,000 tracks.
constexpr int midiTracks = 4999;

// The project and its fake windows, built once.
struct SyntheticProject {
    SyntheticProject()
    {
        // SetActiveTarget hands back the previous target, which is deleted here; the new one stays
        // active for the rest of the process.
        delete wxLog::SetActiveTarget(new SilentLog);
        registerModelFactories();
        registerFakeViewFactories();
        project = std::make_unique<Project>();
        project->addRulerTrack();
        for (int i = 0; i < midiTracks; ++i)
            project->addMidiTrack(nullptr, "Track " + std::to_string(i));
        auto* meter = new MeterResult;
        meter->bars = new std::vector<double>(300, 1.5);
        meter->beats = new std::vector<double>(1200, 2.25);
        meter->tatums = new std::vector<double>(4800, 3.125);
        meter->bandAccents = new std::vector<std::vector<double>*>;
        // Bands 0 to 35 get 1,000 values each of 0.001 × band (band 10: 0.01); band 36 is empty.
        for (int band = 0; band < 37; ++band)
            meter->bandAccents->push_back(new std::vector<double>(band == 36 ? 0 : 1000, 0.001 * band));
        project->setMeter(meter);
        std::ostringstream out;
        // Written once here: the load benchmarks parse this text, and its size is the bytes
        // counter.
        writeProject(out, *project, host.rows);
        text = out.str();
    }

    FakeHost host;
    std::unique_ptr<Project> project;
    std::string text;
};

SyntheticProject& synthetic()
{
    // Built on the first call, whichever benchmark makes it, and shared by all after; the building
    // happens before that benchmark's timing loop starts.
    static SyntheticProject instance;
    return instance;
}

void BM_SaveProjectToMemory(benchmark::State& state)
{
    SyntheticProject& s = synthetic();
    for (auto _ : state) {
        std::ostringstream out;
        writeProject(out, *s.project, s.host.rows);
        benchmark::DoNotOptimize(out.str().size());
    }
    // The number of entries oidMap holds after the last write.
    state.counters["objects"] = static_cast<double>(oidMap.size());
    state.counters["bytes"] = static_cast<double>(s.text.size());
}
BENCHMARK(BM_SaveProjectToMemory)->Unit(benchmark::kMillisecond);

void BM_SaveProjectFile(benchmark::State& state)
{
    SyntheticProject& s = synthetic();
    const std::string path = "/tmp/korbelt-project-bench-" + std::to_string(::getpid()) + ".qvt";
    for (auto _ : state) {
        std::string error;
        if (!saveProjectFile(path, *s.project, s.host.rows, error))
            state.SkipWithError(error.c_str());
    }
    // Removed only after the loop, so each iteration writes over the same file.
    std::remove(path.c_str());
}
BENCHMARK(BM_SaveProjectFile)->Unit(benchmark::kMillisecond);

void BM_LoadProjectFromMemory(benchmark::State& state)
{
    SyntheticProject& s = synthetic();
    for (auto _ : state) {
        std::istringstream in(s.text);
        std::vector<ProjectTrack*> rows;
        std::string error;
        // readProject returns null on failure and fills error, which becomes the skip message.
        Project* loaded = readProject(in, rows, error);
        if (!loaded)
            state.SkipWithError(error.c_str());
        // Throwing away what the read made is kept out of the time, so each iteration measures the
        // read alone.
        state.PauseTiming();
        Serialize::discardLoadedObjects();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LoadProjectFromMemory)->Unit(benchmark::kMillisecond);

void BM_LoadProjectFile(benchmark::State& state)
{
    SyntheticProject& s = synthetic();
    const std::string path = "/tmp/korbelt-project-bench-load-" + std::to_string(::getpid()) + ".qvt";
    std::string error;
    // Written once before the loop, untimed, so the iterations only load.
    saveProjectFile(path, *s.project, s.host.rows, error);
    for (auto _ : state) {
        std::vector<ProjectTrack*> rows;
        Project* loaded = loadProjectFile(path, rows, error);
        if (!loaded)
            state.SkipWithError(error.c_str());
        state.PauseTiming();
        Serialize::discardLoadedObjects();
        state.ResumeTiming();
    }
    std::remove(path.c_str());
}
BENCHMARK(BM_LoadProjectFile)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
