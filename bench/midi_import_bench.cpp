// Importing MIDI files into a project (goal: well under 1 s each): a format-1
// file of 16 tracks x 5,000 notes with every track chosen, and a format-0
// file of 100,000 notes. Walking back over earlier tracks on every insertion,
// or from the first track's start for every time conversion, or forward for
// every note end, would take minutes here. A track of 200,000 note starts
// without ends is imported with a log that keeps its errors, as the one
// behind the message box does: an error per note took seconds more and a
// message box of 200,000 lines.

#include "midifile/MidiFile.h"
#include "midifile/tests/MidiFilePtr.h"
#include "model/MidiImportUi.h"
#include "model/Project.h"
#include "model/ProjectFile.h"
#include "model/tests/ChooseAllMidiTracks.h"
#include "model/tests/FakeViews.h"

#include <benchmark/benchmark.h>
#include <wx/log.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

class SilentLog : public wxLog {
protected:
    void DoLogRecord(wxLogLevel, const wxString&, const wxLogRecordInfo&) override {}
};

// Keeps every error, as the log behind the message box does.
class KeepingLog : public wxLog {
public:
    std::vector<wxString> errors;

protected:
    void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo&) override
    {
        if (level <= wxLOG_Error)
            errors.push_back(msg);
    }
};

std::string writeFile(const char* name, int tracks, int notesPerTrack)
{
    MidiFilePtr file(MidiFile_new(tracks > 1 ? 1 : 0, MIDI_FILE_DIVISION_PPQ, 480));
    for (int t = 0; t < tracks; ++t)
        MidiFile_createTrack(file.get());
    MidiFileTrack* first = MidiFile_getFirstTrack(file.get());
    // A tempo change every 50 beats.
    for (int beat = 0; beat < notesPerTrack / 2; beat += 50)
        MidiFileTrack_createTempoEvent(first, beat * 480, 90.0f + static_cast<float>(beat % 60));
    for (int t = 0; t < tracks; ++t) {
        MidiFileTrack* track = MidiFile_getTrackByNumber(file.get(), t, 0);
        MidiFileTrack_createProgramChangeEvent(track, 0, t % 16, t);
        for (int i = 0; i < notesPerTrack; ++i)
            MidiFileTrack_createNote(track, i * 240, i * 240 + 200, (t + i) % 16, 30 + (i * 7) % 70, 80, 0);
    }
    const std::string path = "/tmp/korbelt-" + std::string(name) + "-" + std::to_string(getpid()) + ".mid";
    MidiFile_save(file.get(), path.c_str());
    return path;
}

// Imports the file into a new project per iteration, with every track
// chosen, under the log target given (the log takes it); afterEach runs
// untimed after each import. The file is removed at the end.
void import(benchmark::State& state, const std::string& path, wxLog* log,
            const std::function<void()>& afterEach = [] {})
{
    delete wxLog::SetActiveTarget(log);
    ChooseAllMidiTracks chooser;
    MidiImportUi::install(&chooser);
    for (auto _ : state) {
        FakeHost host;
        auto project = std::make_unique<Project>();
        project->addRulerTrack();
        project->importMidi(path);
        benchmark::DoNotOptimize(project->getLength());
        state.PauseTiming();
        afterEach();
        host.owned.clear();
        project.reset();
        state.ResumeTiming();
    }
    MidiImportUi::install(nullptr);
    std::remove(path.c_str());
}

void BM_ImportSixteenTracksOf5000Notes(benchmark::State& state)
{
    import(state, writeFile("import16", 16, 5000), new SilentLog);
}
BENCHMARK(BM_ImportSixteenTracksOf5000Notes)->Unit(benchmark::kMillisecond);

void BM_ImportFormat0Of100000Notes(benchmark::State& state)
{
    import(state, writeFile("import0", 1, 100000), new SilentLog);
}
BENCHMARK(BM_ImportFormat0Of100000Notes)->Unit(benchmark::kMillisecond);

// 200,000 note ons that no note off ends, one tick apart.
std::string writeUnendedFile()
{
    MidiFilePtr file(MidiFile_new(0, MIDI_FILE_DIVISION_PPQ, 480));
    MidiFileTrack* track = MidiFile_createTrack(file.get());
    for (int i = 0; i < 200000; ++i)
        MidiFileTrack_createNoteOnEvent(track, i, 1, 20 + i % 80, 90);
    const std::string path = "/tmp/korbelt-unended-" + std::to_string(getpid()) + ".mid";
    MidiFile_save(file.get(), path.c_str());
    return path;
}

void BM_ImportOf200000NoteStartsWithoutEnds(benchmark::State& state)
{
    auto* log = new KeepingLog;
    import(state, writeUnendedFile(), log, [&state, log] {
        state.counters["errors kept"] = static_cast<double>(log->errors.size());
        log->errors.clear();
    });
}
BENCHMARK(BM_ImportOf200000NoteStartsWithoutEnds)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
