#include "analysis/Storage.h"

#include "analysis/SalienceAnalyserThread.h"
#include "analysis/VisSalienceFunction.h"
#include "model/AudioDataTrack.h"

#include <wx/intl.h>
#include <wx/log.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <new>

wxDEFINE_EVENT(salienceRowsEventType, wxThreadEvent);

wxBEGIN_EVENT_TABLE(Storage, wxEvtHandler)
    wx__DECLARE_EVT1(salienceReadyEventType, wxID_ANY, wxThreadEventHandler(Storage::onCalculationReady))
wxEND_EVENT_TABLE()

Storage::Storage(AudioDataTrack* track)
    : track(track)
{
    binFrequencies.resize(binCount);
    for (int i = 0; i < binCount; ++i)
        binFrequencies[i] = fMin * std::pow(fMax / fMin, static_cast<double>(i) / binCount);
    Bind(salienceRowsEventType, &Storage::onRowsArrived, this);
}

Storage::~Storage()
{
    if (worker) {
        worker->cancel();
        reapWorker();
    }
}

void Storage::registerFactory()
{
    SalienceStore::setFactory([](AudioDataTrack& track) { return std::make_unique<Storage>(&track); });
}

int Storage::framesOf(std::int64_t sampleCount)
{
    if (sampleCount < frameLength)
        return 0;
    return static_cast<int>((sampleCount - frameLength) / hop + 1);
}

int Storage::sampleCountOf(double lengthSeconds)
{
    const double samples = std::trunc(lengthSeconds * sampleRate);
    if (!(samples > 0.0))
        return 0;
    return samples >= double(INT_MAX) ? INT_MAX : static_cast<int>(samples);
}

void Storage::start()
{
    if (worker)
        return;
    calculating = true;
    restartRequested = false;
    startFailed = false;
    wxLogMessage("starting fundavis calculation");
    wxLogMessage("ismain = %i", wxThread::IsMain() ? 1 : 0);

    const double length = track->getLength();
    const int n = sampleCountOf(length);
    const int frames = framesOf(n);
    if (frames != frameCount || !result) {
        wxMutexLocker lock(mutex);
        result.reset();
        frameCount = 0;
        if (frames > 0) {
            result.reset(static_cast<double*>(std::calloc(std::size_t(frames) * binCount, sizeof(double))));
            if (!result) {
                failStart(_("Not enough memory for the salience image."));
                return;
            }
        }
        frameCount = frames;
        ++version;
    }
    framesPerSecond = length > 0.0 ? frameCount / length : 0.0;

    std::unique_ptr<double[]> samples(new (std::nothrow) double[std::max(n, 1)]);
    if (!samples) {
        failStart(_("Not enough memory for the salience image."));
        return;
    }
    std::uint32_t first = 0;
    std::uint32_t count = static_cast<std::uint32_t>(n);
    track->getSamples(first, count, samples.get());
    // A placement that begins after 0 s comes back from the buffer's start
    // with first set to its first sample: move its samples to their place on
    // the time axis, as the frames count from the track's 0 s.
    if (first > 0 && count > 0 && first <= std::uint32_t(n) - count) {
        std::memmove(samples.get() + first, samples.get(), sizeof(double) * count);
        std::fill(samples.get(), samples.get() + first, 0.0);
        count += first;
    }

    auto function = std::make_unique<VisSalienceFunction>(sampleRate, frameLength, hop, fMin, fMax);
    worker = std::make_unique<SalienceAnalyserThread>(this, std::move(function), std::move(samples),
                                                      static_cast<int>(count), binFrequencies, negWeight, gain);
    if (createThread(*worker) != wxTHREAD_NO_ERROR || worker->Run() != wxTHREAD_NO_ERROR) {
        // The thread never ran: deleting it frees its function object and samples.
        worker.reset();
        failStart(_("Error starting analyser thread."));
        return;
    }
    ++runCount;
}

void Storage::failStart(const wxString& message)
{
    wxLogError("%s", message);
    calculating = false;
    startFailed = true;
}

wxThreadError Storage::createThread(SalienceAnalyserThread& thread)
{
    return thread.Create();
}

void Storage::reapWorker()
{
    if (!worker)
        return;
    worker->Wait(wxTHREAD_WAIT_BLOCK);
    worker.reset();
}

void Storage::onCalculationReady(wxThreadEvent&)
{
    if (!worker)
        return;
    reapWorker();
    wxLogMessage("fundavis calculation thread ready");
    finished = true;
    ++version;
    SalienceStore::requestRepaint(*this);
    if (restartRequested)
        start();
    else
        calculating = false;
}

void Storage::setNegWeight(double value)
{
    restartRequested = true;
    negWeight = value;
    if (!calculating)
        start();
}

void Storage::setGain(double value)
{
    restartRequested = true;
    gain = value;
    if (!calculating)
        start();
}

void Storage::storeRows(int first, const double* rows, int count)
{
    wxMutexLocker lock(mutex);
    // The worker's frames never pass the matrix, which was sized for the
    // track's length; the bound only keeps a mismatch from writing past it.
    const int fit = std::min(count, frameCount - first);
    if (fit > 0)
        std::memcpy(result.get() + std::size_t(first) * binCount, rows, sizeof(double) * std::size_t(fit) * binCount);
    ++version;
}

void Storage::postRepaint()
{
    if (!repaintQueued.exchange(true))
        wxQueueEvent(this, new wxThreadEvent(salienceRowsEventType));
}

void Storage::onRowsArrived(wxThreadEvent&)
{
    repaintQueued.store(false);
    SalienceStore::requestRepaint(*this);
}

std::vector<double> Storage::copyMatrix() const
{
    wxMutexLocker lock(mutex);
    if (!result)
        return {};
    return std::vector<double>(result.get(), result.get() + std::size_t(frameCount) * binCount);
}

int Storage::nearestBin(double f) const
{
    // The grid ascends, so the nearest of all is one of the two around f; on
    // a tie the lower wins, as a scan upwards that keeps only strictly
    // smaller distances would choose.
    const auto above = std::lower_bound(binFrequencies.begin(), binFrequencies.end(), f);
    if (above == binFrequencies.begin())
        return 0;
    const int upper = static_cast<int>(above - binFrequencies.begin());
    if (upper == binCount)
        return binCount - 1;
    return std::fabs(f - binFrequencies[upper - 1]) <= std::fabs(f - binFrequencies[upper]) ? upper - 1 : upper;
}

void Storage::colourOf(double value, std::uint8_t* rgb)
{
    const double v = 12.0 * value;
    if (!(v > 0.0)) {
        rgb[0] = rgb[1] = rgb[2] = 0;
    } else if (v <= 255.0) {
        rgb[0] = rgb[2] = static_cast<std::uint8_t>(v);
        rgb[1] = 0;
    } else {
        rgb[0] = rgb[2] = 255;
        rgb[1] = static_cast<std::uint8_t>(std::min(v - 255.0, 255.0));
    }
}

void Storage::render(double t0, double t1, double fLow, double fHigh, int width, int height,
                     std::vector<std::uint8_t>& rgb)
{
    if (!calculating && !finished && !startFailed)
        start();
    const int w = std::max(width, 1);
    const int h = std::max(height, 1);
    rgb.assign(std::size_t(w) * h * 3, 0);
    if (width < 1 || height < 1)
        return;

    // The frame of each column, -1 where there is none; the same for every row.
    std::vector<int> frameOfColumn(w);
    wxMutexLocker lock(mutex);
    for (int x = 0; x < w; ++x) {
        const double t = t0 + x * (t1 - t0) / w;
        const double r = t * framesPerSecond;
        // Truncation toward zero: a time just below 0 still shows frame 0.
        frameOfColumn[x] = r > -1.0 && r < frameCount ? static_cast<int>(r) : -1;
    }
    for (int s = 0; s < h; ++s) {
        const double f = fLow * std::pow(fHigh / fLow, static_cast<double>(s) / h);
        if (!(f >= fMin && f <= fMax))
            continue;
        const int bin = nearestBin(f);
        // Row s counts from the bottom; the buffer's rows from the top.
        std::uint8_t* pixel = rgb.data() + std::size_t(h - 1 - s) * w * 3;
        for (int x = 0; x < w; ++x, pixel += 3) {
            const int r = frameOfColumn[x];
            if (r >= 0)
                colourOf(result[std::size_t(r) * binCount + bin], pixel);
        }
    }
}
