#pragma once
// What the tests on the JACK server share: running the toolkit's event loop
// (and with it the sequencer's timer) for a while or until something has
// happened, and PortAudio's devices of the JACK host API.

#include <portaudio.h>
#include <wx/app.h>
#include <wx/stopwatch.h>
#include <wx/utils.h>

#include <functional>

namespace playbacktest {

inline void turnEventLoop()
{
    wxTheApp->ProcessPendingEvents();
    wxYield();
    wxMilliSleep(1);
}

// Runs the event loop for a while. Only for pacing: what a test checks must
// not depend on how much happened meanwhile.
inline void runFor(long milliseconds)
{
    wxStopWatch watch;
    while (watch.Time() < milliseconds)
        turnEventLoop();
}

// Runs the event loop until the condition holds; false if it never did. A
// loaded machine under a sanitizer may take seconds for what takes
// milliseconds alone: the bound of a minute only keeps a hang from stalling
// the run.
inline bool runUntil(const std::function<bool()>& condition, long timeoutMs = 60000)
{
    wxStopWatch watch;
    while (!condition()) {
        if (watch.Time() > timeoutMs)
            return false;
        turnEventLoop();
    }
    return true;
}

// PortAudio's default output and input of the JACK host API; -1 where none.
struct JackDevices {
    int input = -1, output = -1;
};

inline JackDevices jackDevices()
{
    JackDevices d;
    const PaHostApiIndex api = Pa_HostApiTypeIdToHostApiIndex(paJACK);
    if (api < 0)
        return d;
    const PaHostApiInfo* info = Pa_GetHostApiInfo(api);
    if (info) {
        d.input = info->defaultInputDevice;
        d.output = info->defaultOutputDevice;
    }
    return d;
}

} // namespace playbacktest
