#pragma once
// The pitch-salience picture of one audio data track: the matrix of 1500
// salience values per analysis frame (frames of 4096 samples every 1024 at
// 44100 Hz, from the track's 0 s), the candidate-frequency grid, the two
// parameters the view's sliders set, and the calculation state. A worker
// (SalienceAnalyserThread) computes the matrix block by block; the picture
// fills in while the user watches.
//
// State: new (nothing computed) -> running on the first render or a parameter
// change; a parameter change while running asks for exactly one further run
// with the latest values; done when a run completes. render starts nothing
// once a run has completed, nor after a start that failed: after a failure
// only the next parameter change tries again, so painting never repeats the
// error.
//
// Memory: the matrix (12 KB per 23 ms of audio) is allocated when a
// calculation starts, not when the store is made, so importing a long
// recording reserves nothing for a view nobody opened.
//
// Threads: everything public runs on the GUI thread. The worker writes rows
// under the store's mutex; render reads them under it. Destroying the store
// cancels its worker and joins it first; events still queued for the store go
// with it.
//
// Events: the worker's completion (type salienceReadyEventType, 100000, id 0)
// and its repaint requests come through this handler's pending-event queue,
// so they need the toolkit's event loop (or ProcessPendingEvents) to run. A
// repaint request reaches SalienceStore::requestRepaint(*this) on the GUI
// thread: at most about ten a second while a worker runs, and one when a run
// ends.
//
// What the program does with it:
// - at start-up, before any project is made: Storage::registerFactory(), so
//   every placed audio data track (import, Project::afterLoad) gets a store;
// - the main window: SalienceStore::setRepaintHandler with a handler that
//   refreshes the rows whose salience view shows that store, and an empty
//   handler before the window goes;
// - a salience view: track->getStorage() (null before the track's first
//   placement), then render, setNegWeight and setGain through SalienceStore;
//   getVersion tells whether its last picture is still current.

#include "model/SampleRate.h"
#include "model/SalienceStore.h"

#include <wx/event.h>
#include <wx/thread.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

class AudioDataTrack;
class SalienceAnalyserThread;

// The completion event of a salience calculation.
constexpr wxEventType salienceReadyEventType = 100000;
// A repaint request of a running salience calculation.
wxDECLARE_EVENT(salienceRowsEventType, wxThreadEvent);

class Storage : public wxEvtHandler, public SalienceStore {
public:
    static constexpr int sampleRate = projectSampleRate;
    static constexpr int frameLength = 4096;
    static constexpr int hop = 1024;

    // Starts nothing and allocates no matrix.
    explicit Storage(AudioDataTrack* track);
    ~Storage() override;

    Storage(const Storage&) = delete;
    Storage& operator=(const Storage&) = delete;

    // Makes AudioDataTrack build a Storage for every placed track.
    static void registerFactory();

    void render(double t0, double t1, double fLow, double fHigh, int width, int height,
                std::vector<std::uint8_t>& rgb) override;
    void setNegWeight(double value) override;
    void setGain(double value) override;
    double getNegWeight() const override { return negWeight; }
    double getGain() const override { return gain; }
    bool isCalculating() const override { return calculating; }
    bool isFinished() const override { return finished; }
    unsigned long getVersion() const override { return version.load(); }

    // Starts a calculation with the current parameters; only when no worker
    // runs (otherwise it does nothing).
    void start();
    void onCalculationReady(wxThreadEvent& event);

    bool isRestartRequested() const { return restartRequested; }
    // True from a failed start until the next start.
    bool hasFailed() const { return startFailed; }
    // Calculations started so far (each one a worker).
    int getRunCount() const { return runCount; }
    // Rows of the matrix: 0 until the first calculation starts.
    int getFrameCount() const { return frameCount; }
    int getBinCount() const { return binCount; }
    double getFramesPerSecond() const { return framesPerSecond; }
    const std::vector<double>& getBinFrequencies() const { return binFrequencies; }
    // A copy of the matrix, taken under the mutex.
    std::vector<double> copyMatrix() const;

    // Frames of a track of n samples: floor((n - 4096) / 1024) + 1, 0 below 4096.
    static int framesOf(std::int64_t sampleCount);
    // Samples the store reads for a track of lengthSeconds: trunc(length x
    // 44100), 0 when not positive, at most what an int counts.
    static int sampleCountOf(double lengthSeconds);
    // The colour ramp: v' = 12 v, black through magenta (v' = 255) to white
    // (v' >= 510).
    static void colourOf(double value, std::uint8_t* rgb);
    // Index of the grid frequency nearest to f (the lower one on a tie).
    int nearestBin(double f) const;

protected:
    // Creates the worker's thread; tests make it fail.
    virtual wxThreadError createThread(SalienceAnalyserThread& worker);

private:
    friend class SalienceAnalyserThread;

    struct FreeMatrix {
        void operator()(double* p) const { std::free(p); }
    };

    // Worker thread: copies count rows to matrix rows first.. under the mutex.
    void storeRows(int first, const double* rows, int count);
    // Worker thread: queues a repaint request unless one is waiting.
    void postRepaint();
    void onRowsArrived(wxThreadEvent& event);
    // Joins and deletes the worker, if any.
    void reapWorker();
    void failStart(const wxString& message);

    mutable wxMutex mutex;
    bool calculating = false;
    bool restartRequested = false;
    bool finished = false;
    bool startFailed = false;
    AudioDataTrack* track;
    int frameCount = 0;
    // frameCount x binCount values; calloc'd, so rows no run has reached yet
    // read as zeros without being touched.
    std::unique_ptr<double[], FreeMatrix> result;
    std::vector<double> binFrequencies;
    double fMin = 15.0;
    double fMax = 920.0;
    double framesPerSecond = 0.0;
    int binCount = 1500;
    double negWeight = 0.0;
    double gain = 1.9;

    std::unique_ptr<SalienceAnalyserThread> worker;
    int runCount = 0;
    std::atomic<unsigned long> version{0};
    std::atomic<bool> repaintQueued{false};

    wxDECLARE_EVENT_TABLE();
};
