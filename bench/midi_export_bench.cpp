// Exporting MIDI from an annotation row: one label of N spans gives a MIDI
// data track of N empty placements, each of which the export visits. Goal:
// 1,000,000 placements export in about the time the annotation file they
// came from takes to import (measured here too). Looking every placement up
// by its id while walking them all made the export quadratic: minutes for a
// million. The MIDI editor's fetch for a paint (the placements in view, then
// each one's notes by its id) is measured at the end of such a row, where a
// walk along the list to each id took longest.

#include "model/MidiDataTrack.h"
#include "model/Project.h"
#include "model/tests/FakeViews.h"

#include <benchmark/benchmark.h>
#include <wx/log.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

class SilentLog : public wxLog {
protected:
    void DoLogRecord(wxLogLevel, const wxString&, const wxLogRecordInfo&) override {}
};

std::string temporaryPath(const char* what, const char* extension)
{
    return "/tmp/korbelt-" + std::string(what) + "-" + std::to_string(::getpid()) + extension;
}

// One label, then each span as its start and its negated end: 1 s spans
// every 2 s.
std::string writeAnnotationFile(long spans)
{
    const std::string path = temporaryPath("export-bench", ".txt");
    std::ofstream out(path);
    out << "label:";
    for (long i = 0; i < spans; ++i)
        out << ' ' << 2 * i << ' ' << -(2 * i + 1);
    out << '\n';
    return path;
}

struct AnnotatedProject {
    explicit AnnotatedProject(const std::string& annotations)
    {
        project = std::make_unique<Project>();
        project->addRulerTrack();
        project->importAnnotations(annotations);
    }

    FakeHost host;
    std::unique_ptr<Project> project;
};

// Argument: the number of spans.
void BM_ImportAnnotationRow(benchmark::State& state)
{
    delete wxLog::SetActiveTarget(new SilentLog);
    const std::string path = writeAnnotationFile(state.range(0));
    for (auto _ : state) {
        auto annotated = std::make_unique<AnnotatedProject>(path);
        benchmark::DoNotOptimize(annotated->project->getLength());
        state.PauseTiming();
        annotated.reset();
        state.ResumeTiming();
    }
    std::remove(path.c_str());
}
BENCHMARK(BM_ImportAnnotationRow)->Arg(50000)->Arg(200000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// Argument: the number of spans, so of placements exported.
void BM_ExportMidiOfAnnotationRow(benchmark::State& state)
{
    delete wxLog::SetActiveTarget(new SilentLog);
    const std::string annotations = writeAnnotationFile(state.range(0));
    AnnotatedProject annotated(annotations);
    std::remove(annotations.c_str());
    const std::string path = temporaryPath("export-bench", ".mid");
    for (auto _ : state)
        annotated.project->exportMidi(path);
    state.counters["placements"] =
        static_cast<double>(annotated.project->getMidiDataTrack(0)->getPlacements().size());
    std::remove(path.c_str());
}
BENCHMARK(BM_ExportMidiOfAnnotationRow)->Arg(50000)->Arg(200000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// Argument: the number of spans; the view shows the last 1,000 of them.
void BM_EditorFetchAtTheEndOfAnnotationRow(benchmark::State& state)
{
    delete wxLog::SetActiveTarget(new SilentLog);
    const std::string annotations = writeAnnotationFile(state.range(0));
    AnnotatedProject annotated(annotations);
    std::remove(annotations.c_str());
    const MidiDataTrack* data = annotated.project->getMidiDataTrack(0);
    const double end = data->getLength();
    const double span = 2000.0;   // spans start every 2 s
    for (auto _ : state) {
        std::size_t notes = 0;
        std::size_t spans = 0;
        for (const SegmentSpan& s : data->getSegmentSpans(end - span, span)) {
            notes += data->getNotes(s.id, end - span, span).size();
            ++spans;
        }
        benchmark::DoNotOptimize(notes);
        state.counters["in view"] = static_cast<double>(spans);
    }
}
BENCHMARK(BM_EditorFetchAtTheEndOfAnnotationRow)->Arg(50000)->Arg(1000000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
