#include "analysis/MeterAnalyserThread.h"

#include "lib/meter_noncausal/Pcm16Samples.h"
#include "lib/meter_noncausal/mTracker.h"
#include "model/AudioDataTrack.h"
#include "model/SampleRate.h"
#include "model/AudioSegment.h"

#include <wx/intl.h>
#include <wx/log.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>

wxDEFINE_EVENT(meterReadyEventType, wxThreadEvent);

namespace {

std::atomic<unsigned long> lastAnalysisNumber{0};

} // namespace

std::uint32_t meterSampleCount(double lengthSeconds)
{
    const double samples = lengthSeconds * projectSampleRate;
    // 2^63: beyond the largest 64-bit count (and for NaN) the conversion
    // would be undefined.
    if (!(samples > 0.0) || samples >= 9223372036854775808.0)
        return 0;
    return static_cast<std::uint32_t>(static_cast<std::int64_t>(samples));
}

MeterAnalyserThread::MeterAnalyserThread(wxEvtHandler* owner, const AudioDataTrack* track, double projectLength,
                                         unsigned long projectSerial)
    : wxThread(wxTHREAD_JOINABLE)
    , owner(owner)
    , tracker(std::make_unique<meterTracker::mTracker>(projectSampleRate))
    , projectSerial(projectSerial)
    , analysisNumber(++lastAnalysisNumber)
{
    tracker->setCancelFlag(&cancelled);
    samples = readSamples(*track, projectLength);
    sampleCount = static_cast<std::uint32_t>(samples->size());
}

std::shared_ptr<const meterTracker::SampleSource> MeterAnalyserThread::readSamples(const AudioDataTrack& track,
                                                                                   double projectLength)
{
    // The walk of AudioDataTrack::getSamples over the window [0, capacity),
    // keeping the 16-bit values instead of doubles: every placement that meets
    // the window is read to the window's first sample, a later one over an
    // earlier one, so the last placement read gives the samples and their
    // count; the start is that of the last placement read that begins after
    // sample 0.
    const std::uint32_t capacity = meterSampleCount(projectLength);
    const std::int16_t* read = nullptr;
    std::uint32_t count = 0;
    std::uint32_t start = 0;
    for (const AudioSegmentEntry& entry : track.getPlacements()) {
        const std::uint64_t begin = entry.startSample;
        const std::uint64_t end = begin + entry.segment->getLength();
        if (capacity < begin)
            break;
        std::uint32_t n = static_cast<std::uint32_t>(std::min<std::uint64_t>(end, capacity) - begin);
        read = entry.segment->getSamples(0, n);
        if (begin > 0)
            start = entry.startSample;
        count = n;
    }
    std::vector<std::int16_t> values(read, read + count);
    // A placement that begins after 0 s puts its samples at their place on the
    // time axis, zeros before them, so pulse times and accent frames count
    // from the project's 0 s as they do for a placement at 0 s.
    std::size_t leadingZeros = 0;
    if (start > 0 && count > 0 && start <= capacity - count)
        leadingZeros = start;
    return std::make_shared<meterTracker::Pcm16Samples>(std::move(values), leadingZeros);
}

MeterAnalyserThread::~MeterAnalyserThread() = default;

wxThread::ExitCode MeterAnalyserThread::Entry()
{
    try {
        analyse();
    } catch (const std::exception& e) {
        result.reset();
        wxLogError(_("The meter analysis failed: %s"), e.what());
    } catch (...) {
        result.reset();
        wxLogError(_("The meter analysis failed."));
    }
    samples.reset();
    tracker.reset();
    done.store(true);
    return 0;
}

void MeterAnalyserThread::analyse()
{
    if (cancelled.load())
        return;
    feedAndAnalyse();
    if (cancelled.load())
        return;

    std::vector<double> tatums, beats, bars;
    tracker->getMeter(tatums, beats, bars);
    snapToNearest(beats, tatums);
    snapToNearest(bars, beats);

    std::unique_ptr<MeterResult> made = std::make_unique<MeterResult>();
    made->projectSerial = projectSerial;
    made->bars = new std::vector<double>(std::move(bars));
    made->beats = new std::vector<double>(std::move(beats));
    made->tatums = new std::vector<double>(std::move(tatums));
    std::vector<std::vector<double>> signals;
    tracker->takeOnsets(signals);
    made->bandAccents = new std::vector<std::vector<double>*>();
    made->bandAccents->reserve(signals.size());
    for (std::vector<double>& signal : signals)
        made->bandAccents->push_back(new std::vector<double>(std::move(signal)));

    if (cancelled.load())
        return;
    // The record is kept here until the owner takes it after joining; the event
    // only tells which analysis finished.
    result = std::move(made);
    wxThreadEvent* event = new wxThreadEvent(meterReadyEventType, wxID_ANY);
    event->SetExtraLong(static_cast<long>(analysisNumber));
    event->SetPayload<MeterResult*>(result.get());
    posted.store(true);
    wxQueueEvent(owner, event);
}

void MeterAnalyserThread::feedAndAnalyse()
{
    // The tracker takes the only reference, so the samples are freed as soon
    // as their accents are known.
    if (sampleCount > 0)
        tracker->addSamples(std::move(samples));
    samples.reset();
    // The result does not matter here: an analysis with nothing to analyse
    // still posts the tracker's empty meter and band series.
    tracker->analyse();
}

namespace {

// Farther than this a value takes the first target, as if no target were
// near it.
constexpr double snapReach = 999999;

// Index of the nearest target by the list-order rule, trying every target.
std::size_t nearestByScan(double value, const std::vector<double>& targets)
{
    double best = snapReach;
    std::size_t chosen = 0;
    for (std::size_t i = 0; i < targets.size(); ++i) {
        const double distance = std::fabs(value - targets[i]);
        if (distance < best) {
            best = distance;
            chosen = i;
        }
    }
    return chosen;
}

// Non-decreasing and free of NaN: the lists a merge walk can take.
bool isAscending(const std::vector<double>& list)
{
    for (std::size_t i = 0; i < list.size(); ++i)
        if (std::isnan(list[i]) || (i > 0 && list[i] < list[i - 1]))
            return false;
    return true;
}

} // namespace

void MeterAnalyserThread::snapToNearest(std::vector<double>& values, const std::vector<double>& targets)
{
    if (targets.empty()) {
        values.clear();
        return;
    }
    if (!isAscending(values) || !isAscending(targets)) {
        for (double& value : values)
            value = targets[nearestByScan(value, targets)];
        return;
    }
    // Merge walk. Over ascending targets the distance falls up to the last
    // target not above the value and rises after it, so the nearest is that
    // one or the next. Rounded distances of several targets may be equal
    // (repeated targets, or targets far smaller than the value): the scan
    // keeps the first of them, so the walk looks back over equal distances,
    // in growing steps so that a long run costs its logarithm.
    std::size_t above = 0; // first target above the value
    for (double& value : values) {
        while (above < targets.size() && !(targets[above] > value))
            ++above;
        double best = above < targets.size() ? targets[above] - value : snapReach;
        std::size_t chosen = above;
        if (above > 0) {
            const std::size_t below = above - 1;
            const double distance = value - targets[below];
            if (!(distance > best)) {
                best = distance;
                // Find the first index whose distance still equals best.
                std::size_t first = below;
                std::size_t step = 1;
                while (first > 0) {
                    const std::size_t probe = first >= step ? first - step : 0;
                    if (value - targets[probe] == best) {
                        first = probe;
                        step *= 2;
                    } else if (step > 1) {
                        step = 1;
                    } else {
                        break;
                    }
                }
                chosen = first;
            }
        }
        value = best < snapReach ? targets[chosen] : targets[0];
    }
}
