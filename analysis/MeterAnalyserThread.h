#pragma once
// The meter analysis of one audio data track, run on a thread of its own so
// the window stays responsive during an analysis of many seconds.
//
// Threads: the constructor runs on the GUI thread and is the only place that
// touches the model (it copies the samples, as 16-bit values). Entry() runs
// on the worker and works only on the worker's own samples and tracker (the
// tracker lends parts of its steps to a few threads of its own and joins
// them before it returns). cancel() may be called from any thread.
// Everything else is for the GUI thread, after Wait().
//
// The thread is joinable: its owner (MeterAnalyses) waits for it and deletes
// it, so it never outlives the receiver it posts to or the result it holds.
//
// Result: when the analysis ran to its end (not cancelled, no exception) the
// worker queues exactly one event of type meterReadyEventType, id -1, to the
// receiver. It is a wxThreadEvent, the toolkit's event for crossing threads,
// which the base library provides, so the analysis needs no GUI library. Its
// extra long is the analysis number (getAnalysisNumber) and its payload the
// MeterResult*. The record stays owned by the worker until
// MeterAnalyses::finished takes it, so a result whose event is never handled
// (receiver gone, project closed) is still freed: never delete it through the
// event.

#include "model/MeterResult.h"

#include <wx/event.h>
#include <wx/thread.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class AudioDataTrack;
namespace meterTracker {
class mTracker;
class SampleSource;
}

wxDECLARE_EVENT(meterReadyEventType, wxThreadEvent);

// Samples the worker reads for a project of lengthSeconds at 44100 Hz: the
// length times the rate, truncated toward zero, low 32 bits of the 64-bit
// count. Lengths that are not positive and finite read nothing.
std::uint32_t meterSampleCount(double lengthSeconds);

class MeterAnalyserThread : public wxThread {
public:
    // GUI thread. track: the source of the samples, read here from its sample
    // 0 for the project's length (a track shorter than that delivers fewer);
    // it is not kept. projectSerial tags the result (Project::getSerial).
    // Throws std::bad_alloc when the samples do not fit in memory. The thread
    // is not started: call Create, then Run.
    MeterAnalyserThread(wxEvtHandler* owner, const AudioDataTrack* track, double projectLength,
                        unsigned long projectSerial);
    ~MeterAnalyserThread() override;

    MeterAnalyserThread(const MeterAnalyserThread&) = delete;
    MeterAnalyserThread& operator=(const MeterAnalyserThread&) = delete;

    // Any thread: asks the analysis to stop at its next check (between its
    // steps and between blocks); a cancelled analysis posts nothing.
    void cancel() { cancelled.store(true); }
    // Any thread: true once Entry has returned or is about to.
    bool isDone() const { return done.load(); }
    // Any thread: true once the result event has been queued.
    bool hasPosted() const { return posted.load(); }

    // Unique within the run, in the order the analyses were made.
    unsigned long getAnalysisNumber() const { return analysisNumber; }
    unsigned long getProjectSerial() const { return projectSerial; }
    // The number of samples the track delivered (and the analysis is fed).
    std::uint32_t getSampleCount() const { return sampleCount; }

    // After Wait: the posted result, now the caller's; null when nothing was
    // posted or it was taken already.
    std::unique_ptr<MeterResult> takeResult() { return std::move(result); }

    // GUI thread: the samples an analysis for a project of projectLength
    // seconds reads from track, a copy of them: the values, bit for bit, that
    // AudioDataTrack::getSamples hands out from sample 0 for the project's
    // sample count (meterSampleCount), moved to their place on the time axis.
    static std::shared_ptr<const meterTracker::SampleSource> readSamples(const AudioDataTrack& track,
                                                                         double projectLength);

    // Replaces each value, in order, by the nearest target; among equally near
    // targets the first in list order wins, and a value 999999 or more from
    // every target takes the first. With no targets the values are cleared,
    // so every value left is one of the targets. Linear in the two lengths
    // when both lists ascend (the tracker's do); other lists are scanned
    // whole for every value.
    static void snapToNearest(std::vector<double>& values, const std::vector<double>& targets);

protected:
    ExitCode Entry() override;
    void OnExit() override {}

    // Hands the samples to the tracker and runs the analysis. Tests override
    // it to throw.
    virtual void feedAndAnalyse();

    meterTracker::mTracker& getTracker() { return *tracker; }

private:
    void analyse();
    std::unique_ptr<MeterResult> makeResult() const;

    wxEvtHandler* owner;
    std::unique_ptr<meterTracker::mTracker> tracker;
    std::uint32_t sampleCount = 0;
    // Mono, 44100 Hz, 16-bit; handed over to the tracker, which frees them
    // once their accents are known.
    std::shared_ptr<const meterTracker::SampleSource> samples;
    unsigned long projectSerial;
    unsigned long analysisNumber;
    std::atomic<bool> cancelled{false};
    std::atomic<bool> done{false};
    std::atomic<bool> posted{false};
    std::unique_ptr<MeterResult> result;
};
