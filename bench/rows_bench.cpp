// Many track rows made by one command, in the shown main window: importing
// an annotation file of N labels (a collapsed MIDI row each), opening the
// saved project of those N rows, and importing a MIDI file of N tracks
// (goal: time linear in the rows, the cost per row at 1,000 rows within
// 1.5 times that at 50). Each measurement runs the command and then the
// event loop until the window has handled what the command left for it
// (sizes, repaints), as a user waits for it. The counter "per row" is the
// time per row. Needs a display; without one every benchmark reports that
// it was skipped.

#include "app/MainFrame.h"
#include "app/MainFrameApp.h"
#include "bench/DisplayBenchmark.h"
#include "midifile/MidiFile.h"
#include "midifile/tests/MidiFilePtr.h"
#include "model/MidiImportUi.h"
#include "model/Project.h"
#include "model/tests/ChooseAllMidiTracks.h"
#include "testsupport/TempHome.h"

#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/log.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

class SilentLog : public wxLog {
protected:
    void DoLogRecord(wxLogLevel, const wxString&, const wxLogRecordInfo&) override {}
};

// Handles what is pending, sizes and repaints included, until nothing is.
void settle()
{
    for (int round = 0; round < 100; ++round) {
        wxTheApp->ProcessPendingEvents();
        const bool more = wxTheApp->Pending();
        wxYield();
        if (!more && !wxTheApp->HasPendingEvents())
            break;
    }
}

struct RowsScene;
std::string writeAnnotations(const RowsScene& scene, int labels);

// A main window at a fixed size under a home of its own, with the messages
// silenced; it goes with the scene.
struct RowsScene {
    RowsScene()
    {
        home.enter("korbelt-rows-bench");
        delete wxLog::SetActiveTarget(new SilentLog);
        registerApplicationFactories();
        frame = new MainFrame(nullptr, 1, "Korbelt", wxPoint(0, 0), wxSize(1280, 900));
        frame->showAtSize(wxSize(1280, 900));
        settle();
        // The first rows in a fresh window pay for what the toolkit makes
        // only once (fonts, styles): a few made and closed beforehand keep
        // that out of the first measurement.
        frame->newProject();
        frame->getProject()->importAnnotations(writeAnnotations(*this, 10));
        settle();
        frame->setProjectChanged(false);
        frame->closeProject();
        settle();
    }
    ~RowsScene()
    {
        frame->setProjectChanged(false);
        frame->Destroy();
        settle();
        delete wxLog::SetActiveTarget(new wxLogStderr);
        home.leave();
    }
    std::string file(const char* name) const { return std::string(home.file(name).fn_str()); }

    TempHome home;
    MainFrame* frame = nullptr;
};

// N labels of two spans each.
std::string writeAnnotations(const RowsScene& scene, int labels)
{
    const std::string path = scene.file("rows.ann");
    std::ofstream out(path, std::ios::binary);
    for (int i = 0; i < labels; ++i)
        out << "label" << i << ": " << i << " " << -(i + 0.5) << " " << i + 1 << " " << -(i + 1.25) << " \n";
    return path;
}

void countRows(benchmark::State& state, int rows)
{
    state.counters["rows"] = rows;
    state.counters["per row"] =
        benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kIsIterationInvariantRate |
                                                          benchmark::Counter::kInvert);
}

// A new project per iteration, the import timed with what the window does
// after it; the rows are the ruler row and one per label or MIDI track.
void measureImport(benchmark::State& state, RowsScene& scene, int rows, const std::function<void(Project&)>& import)
{
    for (auto _ : state) {
        state.PauseTiming();
        scene.frame->newProject();
        settle();
        state.ResumeTiming();
        import(*scene.frame->getProject());
        settle();
        state.PauseTiming();
        if (scene.frame->getTrackRows().size() != static_cast<std::size_t>(rows) + 1)
            state.SkipWithError("the import made a different number of rows");
        scene.frame->setProjectChanged(false);
        scene.frame->closeProject();
        settle();
        state.ResumeTiming();
    }
    countRows(state, rows);
}

// Argument: the number of labels, each one row.
void BM_ImportAnnotationRows(benchmark::State& state)
{
    if (skippedWithoutDisplay(state, "no display: the rows are windows"))
        return;
    RowsScene scene;
    const int labels = static_cast<int>(state.range(0));
    const std::string path = writeAnnotations(scene, labels);
    measureImport(state, scene, labels, [&path](Project& project) { project.importAnnotations(path); });
}
BENCHMARK(BM_ImportAnnotationRows)
    ->Arg(50)->Arg(100)->Arg(200)->Arg(400)->Arg(1000)
    ->Iterations(1)->Unit(benchmark::kMillisecond);

// Argument: the number of labels; the project saved after their import is
// opened.
void BM_OpenProjectOfAnnotationRows(benchmark::State& state)
{
    if (skippedWithoutDisplay(state, "no display: the rows are windows"))
        return;
    RowsScene scene;
    const int labels = static_cast<int>(state.range(0));
    const wxString project = scene.home.file("rows.qvt");
    scene.frame->newProject();
    scene.frame->getProject()->importAnnotations(writeAnnotations(scene, labels));
    if (!scene.frame->saveProject(project)) {
        state.SkipWithError("the project could not be saved");
        return;
    }
    scene.frame->closeProject();
    settle();
    for (auto _ : state) {
        scene.frame->loadProject(project);
        settle();
        state.PauseTiming();
        if (scene.frame->getTrackRows().size() != static_cast<std::size_t>(labels) + 1)
            state.SkipWithError("the load made a different number of rows");
        scene.frame->closeProject();
        settle();
        state.ResumeTiming();
    }
    countRows(state, labels);
}
BENCHMARK(BM_OpenProjectOfAnnotationRows)
    ->Arg(50)->Arg(100)->Arg(200)->Arg(400)->Arg(1000)
    ->Iterations(1)->Unit(benchmark::kMillisecond);

// A format-1 file of N named tracks of 20 notes each.
std::string writeMidiFile(const RowsScene& scene, int tracks)
{
    MidiFilePtr file(MidiFile_new(1, MIDI_FILE_DIVISION_PPQ, 480));
    for (int t = 0; t < tracks; ++t) {
        MidiFileTrack* track = MidiFile_createTrack(file.get());
        const std::string name = "track " + std::to_string(t);
        MidiFileTrack_createMetaEvent(track, 0, 3, static_cast<int>(name.size()),
                                      reinterpret_cast<const unsigned char*>(name.data()));
        MidiFileTrack_createProgramChangeEvent(track, 0, t % 16, t % 128);
        for (int i = 0; i < 20; ++i)
            MidiFileTrack_createNote(track, i * 240, i * 240 + 200, t % 16, 40 + (t + i) % 40, 80, 0);
    }
    const std::string path = scene.file("rows.mid");
    MidiFile_save(file.get(), path.c_str());
    return path;
}

// Argument: the number of tracks in the file, every one chosen.
void BM_ImportMidiRows(benchmark::State& state)
{
    if (skippedWithoutDisplay(state, "no display: the rows are windows"))
        return;
    RowsScene scene;
    const int tracks = static_cast<int>(state.range(0));
    const std::string path = writeMidiFile(scene, tracks);
    ChooseAllMidiTracks chooser;
    MidiImportUi::install(&chooser);
    measureImport(state, scene, tracks, [&path](Project& project) { project.importMidi(path); });
    MidiImportUi::install(nullptr);
}
BENCHMARK(BM_ImportMidiRows)->Arg(50)->Arg(400)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return runDisplayBenchmarks(argc, argv);
}
