#pragma once
// What the tests on the JACK server share: running the toolkit's event loop
// (and with it the sequencer's timer) for a while, and PortAudio's devices of
// the JACK host API.

#include <portaudio.h>
#include <wx/app.h>
#include <wx/stopwatch.h>
#include <wx/utils.h>

namespace playbacktest {

inline void runFor(long milliseconds)
{
    wxStopWatch watch;
    while (watch.Time() < milliseconds) {
        wxTheApp->ProcessPendingEvents();
        wxYield();
        wxMilliSleep(1);
    }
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
