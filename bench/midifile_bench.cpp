// Reading and writing a Standard MIDI File of 100,000 notes (about 800 KB;
// goal: under 10 ms each), with Debian's midicsv reading the same file for
// comparison when it is installed.

#include "midifile/MidiFile.h"
#include "midifile/tests/MidiFilePtr.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

constexpr int noteCount = 100000;

// One track at 480 ticks per quarter: a tempo event, then a note every 120 ticks lasting 100
// ticks, with channel i % 16, key 36 to 95 and velocity 1 to 127; note 99,999 starts at tick
// 11,999,880.
MidiFilePtr makeNotes()
{
    MidiFilePtr file(MidiFile_new(1, MIDI_FILE_DIVISION_PPQ, 480));
    MidiFileTrack* track = MidiFile_createTrack(file.get());
    MidiFileTrack_createTempoEvent(track, 0, 120.0f);
    for (int i = 0; i < noteCount; ++i)
        MidiFileTrack_createNote(track, i * 120, i * 120 + 100, i % 16, 36 + i % 60, 1 + i % 127, 0);
    return file;
}

// The file on disk, written once for the whole run.
const std::string& notesPath()
{
    // A function-local static, so the file is built and saved on the first call only, and the read
    // and midicsv benchmarks share it; the process id in the name keeps parallel runs from sharing
    // one file.
    static const std::string path = [] {
        std::string p = "/tmp/korbelt-midifile-bench-" + std::to_string(getpid()) + ".mid";
        MidiFile_save(makeNotes().get(), p.c_str());
        return p;
    }();
    return path;
}

void BM_Read100kNotes(benchmark::State& state)
{
    const std::string& path = notesPath();
    for (auto _ : state) {
        MidiFilePtr file(MidiFile_load(path.c_str()));
        benchmark::DoNotOptimize(file.get());
    }
}
BENCHMARK(BM_Read100kNotes)->Unit(benchmark::kMillisecond);

void BM_Write100kNotes(benchmark::State& state)
{
    MidiFilePtr file = makeNotes();
    // A name of its own keeps the timed writes from replacing the file the other benchmarks read;
    // it is removed after the loop.
    const std::string path = notesPath() + ".out";
    for (auto _ : state)
        benchmark::DoNotOptimize(MidiFile_save(file.get(), path.c_str()));
    std::remove(path.c_str());
}
BENCHMARK(BM_Write100kNotes)->Unit(benchmark::kMillisecond);

void BM_Midicsv100kNotes(benchmark::State& state)
{
    // The shell's command -v fails when midicsv is not on the path, and the benchmark is then
    // skipped rather than timing a failing command.
    if (std::system("command -v midicsv >/dev/null 2>&1") != 0) {
        state.SkipWithError("midicsv is not installed");
        return;
    }
    const std::string command = "midicsv " + notesPath() + " /dev/null";
    for (auto _ : state)
        benchmark::DoNotOptimize(std::system(command.c_str()));
}
BENCHMARK(BM_Midicsv100kNotes)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // Removed once all benchmarks have run; if none of them called notesPath(), this call writes
    // the file first.
    std::remove(notesPath().c_str());
    return 0;
}
