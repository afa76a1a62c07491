// The meter tracker: turns the mono samples of one recording into tatum,
// beat and bar times (seconds from the first sample) and keeps the band-wise
// accent signals it analysed.
//
// Use:
//   meterTracker::mTracker tracker(44100);
//   tracker.addSamples(samples.data(), samples.size());
//   tracker.analyse();                      // false: nothing to analyse
//   tracker.getMeter(tatums, beats, bars);  // each at least [0.0]
//   tracker.getOnsets(bandAccents);         // 37 vectors, 172.265625 frames/s at 44.1 kHz
//
// One thread uses a tracker at a time; it has no locks. Another thread may
// only raise the cancel flag given to setCancelFlag: analyse() then returns
// false soon after (it looks between its steps, its blocks and every few
// hundred spectral frames), and the tracker holds no usable result.
// analyse() runs independent parts of its steps on a few threads of its own
// (ParallelWork.h) and joins them before each step ends; every value is
// still computed in one order, so the results do not depend on them.
//
// Pulse levels are indexed 0 beat, 1 bar, 2 tatum in every per-block table.
#pragma once

#include <atomic>
#include <complex>
#include <cstdint>
#include <memory>
#include <vector>

#include "lib/meter_noncausal/Matrix"
#include "lib/meter_noncausal/Params.h"
#include "lib/meter_noncausal/PeriodPhaseModels.h"
#include "lib/meter_noncausal/Resonators.h"
#include "lib/meter_noncausal/onsets.h"

namespace meterTracker {

class mTracker
{
public:
    // sampleRate: 44100, 32000, 22050, 16000 or 8000 Hz; any other rate is
    // refused with std::logic_error.
    explicit mTracker(unsigned sampleRate);
    mTracker(const mTracker&) = delete;
    mTracker& operator=(const mTracker&) = delete;
    virtual ~mTracker();

    // The samples are copied. The first call after construction or reset
    // replaces the buffered input, later calls append.
    void addSamples(const double* samples, unsigned count);
    // The same for samples held elsewhere, without a copy when it is the first
    // call after construction or reset: the analysis reads them where they are
    // and lets go of them once their accents are known. An analysis of a long
    // recording then never holds it as doubles.
    void addSamples(std::shared_ptr<const SampleSource> samples);

    // The whole analysis over the samples added since the last reset; false
    // when there was nothing to analyse (under one block of accent frames,
    // no new samples, an analysis already done since the last reset) or
    // when it was cancelled.
    bool analyse();

    void getMeter(std::vector<double>& tatums, std::vector<double>& beats,
                  std::vector<double>& bars) const;
    void getOnsets(std::vector<std::vector<double>>& signals) const;
    // getOnsets without the copy: the tracker is left with empty signals.
    void takeOnsets(std::vector<std::vector<double>>& signals);

    // Back to the state after construction; the band-accent signals are kept.
    void reset();
    // Re-derives the parameters and rebuilds the resonator banks for the
    // rate, then resets.
    void setSampleRate(unsigned sampleRate);

    // Null disables cancelling. The flag must outlive the analysis.
    void setCancelFlag(const std::atomic<bool>* flag);

    // Pulse-train builder: anchors t_i with periods p_i, gaps filled with
    // the anchor's period, anchors closer than half a period skipped.
    static void regularisePulses(const std::vector<double>& periods,
                                 const std::vector<double>& times, std::vector<double>& pulses);

protected:
    // Steps of analyse(), reachable from tests through a derived class.
    // channels[ch] is accent channel ch (mean removed) in time order,
    // reversed[ch] the same channel from its last frame to its first.
    struct ChannelInput
    {
        std::vector<std::vector<double>> channels;
        std::vector<std::vector<double>> reversed;
    };

    // Normalised comb energies after a block whose last frame index is
    // lastFrame; inputs[ch] points at the block's L values of channel ch.
    void blockPeriodicity(unsigned lastFrame, const std::vector<const double*>& inputs,
                          std::vector<double>& s, std::vector<double>& w);
    // blockPeriodicity for nBlocks consecutive blocks: block b reads L values
    // from inputs[ch] + b L and ends at frame firstLastFrame + b L.
    void periodicityPass(const std::vector<const double*>& inputs, unsigned firstLastFrame,
                         unsigned nBlocks, std::vector<std::vector<double>>& s,
                         std::vector<std::vector<double>>& w);
    void estimatePeriods(unsigned block, unsigned direction, const std::vector<double>& s,
                         const std::vector<double>& w);
    void periodStep(unsigned block);
    void choosePeriods();
    void estimatePhases(const ChannelInput& input, unsigned frames, unsigned blockLength,
                        unsigned nBlocks);
    void makePulseTrains();
    void sizeBlockTables(unsigned nBlocks);
    void checkCancelled() const;

    Params params;
    uint32_t sampleRate;
    double updateRate;
    Onsets accentAnalyser;
    ZEBMathLibrary::Matrix<double> phaseDelay{2, 2, 0.0};
    std::vector<double> channelEnergy;
    BlockScores phaseScore;
    BlockPointers phaseBack;
    BlockScores phaseCandidates;
    BlockScores periodCandidates;
    BlockScores periodObservation;
    BlockScores periodScore;
    BlockPointers periodBack;
    std::vector<double> tatums, beats, bars;
    std::vector<std::unique_ptr<Resonators>> resonators;
    uint32_t nChannels = 0;
    std::vector<double> channelMean;
    uint32_t nextFrame = 0;
    ZEBMathLibrary::Matrix<std::complex<double>> pulseParams{1, 1};
    ZEBMathLibrary::Matrix<unsigned> direction{1, 1, 0u};
    uint32_t blocksDone = 0;
    std::vector<std::vector<double>> bandAccentSignals;

    // Accent channels the input actually has: 4 at 44.1 and 32 kHz, 2 at
    // 22.05 and 16 kHz, 1 at 8 kHz (the analysis averages over these).
    uint32_t activeChannels = 0;
    ZEBMathLibrary::Matrix<double> phaseObservation{1, 1};
    const std::atomic<bool>* cancelFlag = nullptr;

private:
    bool runAnalysis();
    void buildBanks();
};

} // namespace meterTracker
