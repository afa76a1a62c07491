#pragma once
// One salience calculation of a Storage, on a thread of its own: the samples
// in blocks of 163840 that overlap by 3072 (frame length less hop), so every
// block's frames continue the track's frame numbering exactly; each block's
// rows go into the store's matrix as soon as they are computed.
//
// Threads: made, created and run on the GUI thread by Storage::start; Entry
// and OnExit run on the worker and touch only the worker's own samples,
// function object and copies, and of the store only its matrix (under its
// mutex, Storage::storeRows) and its event queue. cancel() may be called from
// any thread.
//
// The thread is joinable: the Storage waits for it and deletes it, when the
// completion event arrives and in its destructor (after cancel), so the worker
// never outlives the matrix it writes to.
//
// Events, queued to the owner: at most one repaint request (salienceRowsEventType)
// waiting at a time and at most one every 100 ms, and, when the run was not
// cancelled, exactly one completion event (salienceReadyEventType, id 0) at its end.

#include <wx/thread.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <vector>

class Storage;
class VisSalienceFunction;

class SalienceAnalyserThread : public wxThread {
public:
    static constexpr int blockLength = 163840;
    static constexpr int blockOverlap = 3072;

    // Takes the function object and the samples; copies the frequencies.
    SalienceAnalyserThread(Storage* owner, std::unique_ptr<VisSalienceFunction> function,
                           std::unique_ptr<double[]> samples, int sampleCount, const std::vector<double>& frequencies,
                           double negWeight, double gain);
    ~SalienceAnalyserThread() override;

    SalienceAnalyserThread(const SalienceAnalyserThread&) = delete;
    SalienceAnalyserThread& operator=(const SalienceAnalyserThread&) = delete;

    // Any thread: the run stops before its next block and posts nothing more.
    void cancel() { cancelled.store(true); }

    int getSampleCount() const { return sampleCount; }
    double getNegWeight() const { return negWeight; }
    double getGain() const { return gain; }

protected:
    ExitCode Entry() override;
    void OnExit() override;

private:
    void run();
    void requestRepaint();

    Storage* owner;
    std::unique_ptr<VisSalienceFunction> function;
    std::unique_ptr<double[]> samples;
    int sampleCount;
    std::vector<double> frequencies;
    double negWeight;
    double gain;
    std::atomic<bool> cancelled{false};
    std::chrono::steady_clock::time_point lastRepaint;
};
