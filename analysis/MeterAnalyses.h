#pragma once
// The meter analyses the project session has running: it starts them, takes
// the result of each finished one and, when a project closes or the program
// quits, cancels and joins them all. Every method runs on the GUI thread.
//
// How ProjectSession uses it:
// - analysis commands: analyses.start(receiver, track->getAudioDataTrack(),
//   project->getSerial(), project->getLength(), message) with the command's
//   failure message ("Error running analyser thread." or "Error starting
//   analyser thread."); on failure the message has been logged as an error.
//   The receiver (the main window) binds meterReadyEventType and hands the
//   event back to the session, which calls
//   deliverMeterResult(project, analyses.finished(event))
//   (project: the open one, null when none). Never delete the event's
//   payload: finished() hands the record over.
// - closing the project (before its rows and the project are deleted) and
//   closing the window: analyses.cancelAll(). The destructor does it too, but
//   call it before the project goes.
// Several analyses may run at once; nothing limits their number.

#include <wx/event.h>
#include <wx/string.h>

#include <cstddef>
#include <map>
#include <memory>

class AudioDataTrack;
class MeterAnalyserThread;
class Project;
struct MeterResult;

class MeterAnalyses {
public:
    MeterAnalyses() = default;
    ~MeterAnalyses();

    MeterAnalyses(const MeterAnalyses&) = delete;
    MeterAnalyses& operator=(const MeterAnalyses&) = delete;

    // Reads the track's samples for the project's length (seconds) and starts
    // a worker that posts its result to receiver. False, with failureMessage
    // logged as an error, when the samples do not fit in memory or the thread
    // could not be made.
    bool start(wxEvtHandler* receiver, const AudioDataTrack* track, unsigned long projectSerial,
               double projectLength, const wxString& failureMessage);
    // The same for a worker made by the caller; takes ownership of it.
    bool start(std::unique_ptr<MeterAnalyserThread> worker, const wxString& failureMessage);

    // For a meterReadyEventType event: joins and deletes the worker that
    // posted it and hands over its result (the caller owns it). Null when the
    // worker was cancelled meanwhile, or when a later-started analysis has
    // already handed over its result (the older one is freed), so a slow old
    // analysis never replaces a newer meter.
    MeterResult* finished(const wxThreadEvent& event);

    // Cancels every running worker and waits for each; their results, posted
    // or not, are freed. Returns within one step of the slowest analysis.
    void cancelAll();

    // Workers not yet joined (running, or finished without being taken).
    std::size_t count() const { return workers.size(); }

private:
    // Joins and deletes the workers that ended without a result (cancelled
    // or failed): they post nothing, so no event would ever collect them.
    void reapFailed();

    std::map<unsigned long, MeterAnalyserThread*> workers;   // by analysis number
    unsigned long newestHandedOver = 0;
};

// Gives result to the open project when it was computed for it
// (Project::setMeter takes ownership); otherwise frees it. Null result: does
// nothing. True when the project took it.
bool deliverMeterResult(Project* open, MeterResult* result);
