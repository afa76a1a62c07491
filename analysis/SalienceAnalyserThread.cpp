/*
 * Computes salience on a worker thread, block by block over the sample buffer, writing each
 * block's rows into the owning Storage and asking for repaints at most every 100 ms. run() walks
 * the blocks; when Entry returns, exceptions included, OnExit frees the function object and
 * samples and, unless cancelled, queues the completion event on which Storage joins the thread.
 */
#include "analysis/SalienceAnalyserThread.h"

#include "analysis/Storage.h"
#include "analysis/VisSalienceFunction.h"

#include <wx/intl.h>
#include <wx/log.h>

#include <exception>
#include <utility>

namespace {
// Repaints are coalesced to about ten a second: a block takes ~25 ms, and
// every repaint redraws each row showing the store.
constexpr auto repaintInterval = std::chrono::milliseconds(100);
} // namespace

SalienceAnalyserThread::SalienceAnalyserThread(Storage* owner, std::unique_ptr<VisSalienceFunction> function,
                                               std::unique_ptr<double[]> samples, int sampleCount,
                                               const std::vector<double>& frequencies, double negWeight, double gain)
    : wxThread(wxTHREAD_JOINABLE)
    , owner(owner)
    , function(std::move(function))
    , samples(std::move(samples))
    , sampleCount(sampleCount)
    , frequencies(frequencies)
    , negWeight(negWeight)
    , gain(gain)
{
}

SalienceAnalyserThread::~SalienceAnalyserThread() = default;

wxThread::ExitCode SalienceAnalyserThread::Entry()
{
    try {
        run();
    } catch (const std::exception& e) {
        wxLogError(_("The salience calculation failed: %s"), e.what());
    } catch (...) {
        wxLogError(_("The salience calculation failed."));
    }
    return 0;
}

void SalienceAnalyserThread::run()
{
    int start = 0;
    int length = blockLength;
    int rowsWritten = 0;
    for (;;) {
        if (cancelled.load())
            return;
        // Example: 200000 samples: the first block covers 163840 samples; the next starts at
        // 160768, and 160768 + 163840 passes 200000, so it is last with length 39232.
        const bool last = start + length >= sampleCount;
        if (last)
            length = sampleCount - start;
        // Frames are counted from the length before calculating, so rowsWritten advances exactly
        // by this block's rows.
        const int frames = VisSalienceFunction::framesOf(length, Storage::frameLength, Storage::hop);
        wxLogMessage("Calculating salience with neg.weight=%f, gain=%f", negWeight, gain);
        const double* rows = function->calculate(samples.get() + start, length, frequencies, negWeight, gain);
        // Checked again after the long calculation so a cancelled run writes no more rows into the
        // store.
        if (cancelled.load())
            return;
        owner->storeRows(rowsWritten, rows, frames);
        requestRepaint();
        rowsWritten += frames;
        if (last)
            return;
        start += length - blockOverlap;
    }
}

void SalienceAnalyserThread::requestRepaint()
{
    const auto now = std::chrono::steady_clock::now();
    // lastRepaint starts at the clock's epoch, so the first block always asks for a repaint.
    if (now - lastRepaint < repaintInterval)
        return;
    lastRepaint = now;
    owner->postRepaint();
}

void SalienceAnalyserThread::OnExit()
{
    function.reset();
    samples.reset();
    // A cancelled run posts nothing: Storage's destructor waits for the thread itself.
    if (!cancelled.load())
        wxQueueEvent(owner, new wxThreadEvent(salienceReadyEventType, 0));
}
