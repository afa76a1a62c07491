/*
 * Keeps the running meter workers in a map keyed by analysis number, from start until each is
 * joined and deleted. A worker leaves the map by one of three paths: finished() for one whose
 * result event arrived, reapFailed() for one that ended without posting, and cancelAll() for all
 * the rest; each path waits for the thread before deleting it. start() and finished() both call
 * reapFailed, so workers that failed or were cancelled are collected at the next start or
 * delivery.
 */
#include "analysis/MeterAnalyses.h"

#include "analysis/MeterAnalyserThread.h"
#include "model/MeterResult.h"
#include "model/Project.h"

#include <wx/log.h>

#include <new>
#include <vector>

namespace {

// Waits for a worker that has ended or been cancelled, then deletes it.
// Blocking, not yielding: handling events here could re-enter the caller.
void joinAndDelete(MeterAnalyserThread* worker)
{
    worker->Wait(wxTHREAD_WAIT_BLOCK);
    delete worker;
}

} // namespace

MeterAnalyses::~MeterAnalyses()
{
    cancelAll();
}

bool MeterAnalyses::start(wxEvtHandler* receiver, const AudioDataTrack* track, unsigned long projectSerial,
                          double projectLength, const wxString& failureMessage)
{
    std::unique_ptr<MeterAnalyserThread> worker;
    try {
        // The constructor copies the samples here on the GUI thread; only bad_alloc is caught, so
        // any other exception leaves this method.
        worker = std::make_unique<MeterAnalyserThread>(receiver, track, projectLength, projectSerial);
    } catch (const std::bad_alloc&) {
        wxLogError(failureMessage);
        return false;
    }
    return start(std::move(worker), failureMessage);
}

bool MeterAnalyses::start(std::unique_ptr<MeterAnalyserThread> worker, const wxString& failureMessage)
{
    reapFailed();
    // On failure the unique_ptr deletes the worker, which never got a thread.
    if (worker->Create() != wxTHREAD_NO_ERROR) {
        wxLogError(failureMessage);
        return false;
    }
    if (worker->Run() != wxTHREAD_NO_ERROR) {
        // Created but never run: Delete lets the waiting thread end unrun.
        worker->Delete(nullptr, wxTHREAD_WAIT_BLOCK);
        wxLogError(failureMessage);
        return false;
    }
    const unsigned long number = worker->getAnalysisNumber();
    // Only a worker that is running enters the map, which then owns it through a raw pointer.
    workers[number] = worker.release();
    return true;
}

MeterResult* MeterAnalyses::finished(const wxThreadEvent& event)
{
    const unsigned long number = static_cast<unsigned long>(event.GetExtraLong());
    const auto found = workers.find(number);
    // Cancelled and freed after it had posted: the event is all that is left.
    if (found == workers.end())
        return nullptr;
    MeterAnalyserThread* worker = found->second;
    workers.erase(found);
    // The event is queued from inside analyse(), before Entry frees the tracker and returns, so
    // the thread may still be running and must be waited for before delete.
    worker->Wait(wxTHREAD_WAIT_BLOCK);
    std::unique_ptr<MeterResult> result = worker->takeResult();
    delete worker;
    reapFailed();

    if (!result)
        return nullptr;
    // Example: analyses 3 and 5 run; 5 delivers first, so newestHandedOver becomes 5; when 3's
    // event comes, 3 < 5 and its result is freed as the unique_ptr leaves scope.
    if (number < newestHandedOver) {
        wxLogMessage("Dropped the result of meter analysis %lu: the later analysis %lu has delivered its meter.",
                     number, newestHandedOver);
        return nullptr;
    }
    newestHandedOver = number;
    return result.release();
}

void MeterAnalyses::cancelAll()
{
    // All are told first, so they wind down side by side.
    for (const auto& entry : workers)
        entry.second->cancel();
    for (const auto& entry : workers)
        joinAndDelete(entry.second);
    workers.clear();
}

void MeterAnalyses::reapFailed()
{
    for (auto it = workers.begin(); it != workers.end();) {
        MeterAnalyserThread* worker = it->second;
        // Done but not posted means cancelled, thrown or empty-handed; a worker that posted stays
        // until finished() takes its event.
        if (worker->isDone() && !worker->hasPosted()) {
            joinAndDelete(worker);
            it = workers.erase(it);
        } else {
            ++it;
        }
    }
}

bool deliverMeterResult(Project* open, MeterResult* result)
{
    if (!result)
        return false;
    // A null project or a different serial means the result was computed for a project that has
    // since closed.
    if (!open || open->getSerial() != result->projectSerial) {
        wxLogMessage("Dropped a meter analysis result for a project that is no longer open.");
        delete result;
        return false;
    }
    open->setMeter(result);
    return true;
}
