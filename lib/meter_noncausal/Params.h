// Every tunable of the meter tracker: the analysis geometry derived from the
// sample rate and the constants of the period and phase models.
#pragma once

#include <utility>
#include <vector>

namespace meterTracker {

class Params
{
public:
    explicit Params(const unsigned& fs);
    Params(const Params& other) = default;
    virtual ~Params() = default;

    // Re-derives the rate-dependent fields (1-13) only.
    void setSampleRate(const unsigned& fs);

    double frameRate;                // accent frames per second
    unsigned frameSize;              // spectral frame length, samples
    unsigned hopSize;                // spectral hop, samples
    unsigned upsampling;             // accent frames per spectral hop
    unsigned nBands;                 // bands expected in the accent input
    unsigned bandsPerChannel;        // bands summed into one accent channel
    double halfLife;                 // resonator half-life, frames
    std::vector<unsigned> delays;    // 1 .. nResonators, frames
    unsigned nResonators;
    std::vector<double> gains;       // feedback gain per delay
    std::vector<std::pair<double, double>> normalisation; // white-noise energy terms per delay
    double integrationHalfLife;      // frames
    double integrationDecay;         // per-frame decay of the energy integrator
    double resonatorHop;             // 0: one output per processed block
    double beatMedian;               // seconds
    double beatSpread;
    double barMedian;                // seconds
    double barSpread;
    double tatumMedian;              // seconds
    double tatumSpread;
    double relationSpread;           // relative to the base period
    std::vector<double> relationWeights; // multiples 1..9
    unsigned nPeriodCandidates;
    std::vector<double> periodTransitionSpread; // beat, bar, tatum
    unsigned nPhaseCandidates;
    double phaseTransitionSpread;    // periods
    unsigned beatWeight;
    unsigned barWeight;
    unsigned tatumWeight;
    double beatPriorExponent;
    double barPriorExponent;
    double tatumPriorExponent;
    double logFloor;                 // added to every score before its logarithm

private:
    void derive(const unsigned& fs);
};

} // namespace meterTracker
