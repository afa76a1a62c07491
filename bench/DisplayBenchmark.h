#pragma once
// Start-up shared by the benchmarks that paint windows: they need the toolkit
// and a display, and skip their measurements cleanly where there is none.

#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/init.h>
#include <wx/log.h>

#include <cstdlib>

// True once the toolkit runs on a display.
inline bool displayReady = false;

// False where the toolkit runs; otherwise marks the benchmark skipped with
// the reason and returns true.
inline bool skippedWithoutDisplay(benchmark::State& state, const char* reason)
{
    if (displayReady)
        return false;
    state.SkipWithError(reason);
    return true;
}

// The benchmark program's main: starts the toolkit when a display is set,
// runs the benchmarks and shuts the toolkit down again.
inline int runDisplayBenchmarks(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    const char* display = std::getenv("DISPLAY");
    if (display && *display) {
        wxApp::SetInstance(new wxApp);
        int wxArgc = 1;
        char* wxArgv[] = {argv[0], nullptr};
        displayReady = wxEntryStart(wxArgc, wxArgv);
        // Messages go to standard error, never to a message box.
        if (displayReady)
            delete wxLog::SetActiveTarget(new wxLogStderr);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (displayReady)
        wxEntryCleanup();
    return 0;
}
