/*
 * Sets every constant of the meter tracker once, at construction, and computes the quantities that
 * depend on the sample rate in derive(). These are the hop, the frame rate, the resonator delays
 * and gains, and the integrator decay; setSampleRate re-runs only that part.
 */
#include "lib/meter_noncausal/Params.h"

#include <cmath>

#include "lib/meter_noncausal/MeterCheck.h"
#include "lib/meter_noncausal/PeriodPhaseModels.h"

namespace meterTracker {

Params::Params(const unsigned& fs)
    : upsampling(2), nBands(36), bandsPerChannel(9)
{
    // derive() reads upsampling, so it must run after the initializer list has set it.
    derive(fs);
    resonatorHop = 0;
    beatMedian = 0.55;
    beatSpread = 0.28;
    barMedian = 2.1;
    barSpread = 0.26;
    tatumMedian = 0.18;
    tatumSpread = 0.39;
    relationSpread = 0.3;
    relationWeights.clear();
    for (double c : {0.937, 1.0, 0.8201, 1.0885, 0.5985, 0.9267, 0.5932, 0.8664, 0.7684})
        relationWeights.push_back(std::pow(c, 1.5849));
    nPeriodCandidates = 5;
    periodTransitionSpread = {0.1, 0.1, 0.1};
    nPhaseCandidates = 15;
    phaseTransitionSpread = 0.1;
    beatWeight = 1;
    barWeight = 1;
    tatumWeight = 3;
    beatPriorExponent = 0.31;
    barPriorExponent = 0.29;
    tatumPriorExponent = 0.16;
    logFloor = 1e-60;
}

void Params::setSampleRate(const unsigned& fs)
{
    derive(fs);
}

void Params::derive(const unsigned& fs)
{
    // The hop is the power of two at or above 10 ms of samples. At fs = 44100, 441 samples gives
    // log2 ≈ 8.78, rounded up to 9, so the hop is 512, the frame rate ≈ 172.27, halfLife ≈ 516.8
    // frames and nResonators = round(689.06) = 689.
    hopSize = static_cast<unsigned>(std::pow(2.0, std::ceil(std::log(0.01 * fs) / std::log(2.0))));
    // Rates of 50 Hz or less give no hop at all and nothing below is defined.
    METER_CHECK("../lib/meter_noncausal/Params.cpp", hopSize != 0);
    frameSize = 2 * hopSize;
    frameRate = static_cast<double>(upsampling) * fs / hopSize;
    halfLife = 3 * frameRate;
    nResonators = static_cast<unsigned>(roundHalfUp(4 * frameRate));

    delays.resize(nResonators);
    gains.resize(nResonators);
    normalisation.resize(nResonators);
    for (unsigned i = 0; i < nResonators; ++i) {
        delays[i] = i + 1;
        // The gain halves for every halfLife frames of delay: a delay of 1 at halfLife 516.8 gives
        // a ≈ 0.99866.
        const double a = std::pow(0.5, delays[i] / halfLife);
        gains[i] = a;
        // At a = 1 the first term would be 0/0, so a fixed pair replaces it within 2^-52 of 1.
        if (std::fabs(1.0 - a) < std::ldexp(1.0, -52))
            normalisation[i] = {2.0, 0.0};
        else {
            const double r = (1.0 - a) / (1.0 + a);
            normalisation[i] = {(1.0 - a) * (1.0 - a) / (1.0 - a * a), r * r};
        }
    }

    integrationHalfLife = halfLife;
    // The integrator shares the resonators' half-life: its per-frame decay is 0.5^(1/halfLife).
    integrationDecay = std::pow(0.5, 1 / integrationHalfLife);
}

} // namespace meterTracker
