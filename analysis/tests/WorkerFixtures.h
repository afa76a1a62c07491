#pragma once
// What the worker tests share: an audio data track made from test samples, a
// receiver of result events, and waiting for events without a main loop.

#include "analysis/MeterAnalyserThread.h"
#include "model/AudioDataTrack.h"
#include "model/AudioLibObject.h"
#include "model/AudioSegment.h"
#include "model/MeterResult.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/event.h>
#include <wx/utils.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

// One channel holding samples (as 16-bit values, clipped at full scale) and
// one placement of all of it at start seconds.
struct TestTrack {
    AudioLibObject store{true};
    std::unique_ptr<AudioSegment> segment;
    AudioDataTrack track{0.5f, 0.8f};

    explicit TestTrack(const std::vector<double>& samples, double start = 0.0)
    {
        const auto n = static_cast<std::uint32_t>(samples.size());
        store.setSampleRate(44100);
        store.allocate(n);
        for (double x : samples)
            store.append(static_cast<std::int16_t>(std::lround(std::clamp(x, -1.0, 1.0) * 32767.0)));
        segment = std::make_unique<AudioSegment>(&store, 0, n);
        track.addSegment(segment.get(), start, 44100);
    }
};

// Records every meter-ready event it is sent.
class Receiver : public wxEvtHandler {
public:
    Receiver()
    {
        Bind(meterReadyEventType, [this](wxThreadEvent& event) { events.push_back(event); });
    }
    std::vector<wxThreadEvent> events;
};

// Hands the queued events to their receivers until receiver has n of them.
// The bound only keeps a broken build from hanging the test run; it is far
// beyond any analysis here, even under a sanitizer.
inline bool waitForEvents(Receiver& receiver, std::size_t n)
{
    for (int i = 0; i < 120000 && receiver.events.size() < n; ++i) {
        wxAppConsole::GetInstance()->ProcessPendingEvents();
        if (receiver.events.size() < n)
            wxMilliSleep(5);
    }
    return receiver.events.size() >= n;
}

// Runs a worker on its thread to its end, then hands its events over.
inline void runToEnd(MeterAnalyserThread& worker)
{
    ASSERT_EQ(worker.Create(), wxTHREAD_NO_ERROR);
    ASSERT_EQ(worker.Run(), wxTHREAD_NO_ERROR);
    worker.Wait(wxTHREAD_WAIT_BLOCK);
    wxAppConsole::GetInstance()->ProcessPendingEvents();
}

// Bit-for-bit equality of two results' times and band series.
inline bool sameMeter(const MeterResult& a, const MeterResult& b)
{
    if (*a.bars != *b.bars || *a.beats != *b.beats || *a.tatums != *b.tatums)
        return false;
    if (a.bandAccents->size() != b.bandAccents->size())
        return false;
    for (std::size_t i = 0; i < a.bandAccents->size(); ++i)
        if (*(*a.bandAccents)[i] != *(*b.bandAccents)[i])
            return false;
    return true;
}
