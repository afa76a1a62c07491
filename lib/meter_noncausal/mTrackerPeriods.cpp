// Meter tracker: period candidates per block and the Viterbi search that
// links them across blocks.
#include <algorithm>
#include <cmath>

#include "lib/meter_noncausal/fft_and_filter.h"
#include "lib/meter_noncausal/mTracker.h"

namespace meterTracker {

namespace {

// A period with the salience that picked it; estimatePeriods builds K of these for each of beat,
// bar and tatum and scores every combination of them.
struct Candidate
{
    double period; // seconds
    double salience;
};

// The count strongest maxima of salience as (period, salience), strongest
// first; missing ones repeat the one before. Without any maximum the list
// holds the period nearest the level's prior median with salience 0, so the
// search never sees a zero period.
std::vector<Candidate> pickCandidates(const std::vector<double>& salience,
                                      const std::vector<double>& periods, unsigned count,
                                      double median)
{
    std::vector<unsigned> index;
    std::vector<Candidate> result(count, Candidate{0.0, 0.0});
    // A false result means no maximum was found. Otherwise any index at or past the end of
    // salience counts as a missing peak and is filled from the entry before it.
    if (!findPeaks(salience, count, index)) {
        // The scan keeps the first of equally near periods, since only a strictly smaller distance
        // replaces it.
        std::size_t nearest = 0;
        for (std::size_t i = 1; i < periods.size(); ++i)
            if (std::fabs(periods[i] - median) < std::fabs(periods[nearest] - median))
                nearest = i;
        std::fill(result.begin(), result.end(), Candidate{periods[nearest], 0.0});
        return result;
    }
    for (unsigned f = 0; f < count; ++f) {
        if (index[f] < salience.size())
            result[f] = Candidate{periods[index[f]], salience[index[f]]};
        else
            result[f] = f > 0 ? result[f - 1] : Candidate{0.0, 0.0};
    }
    return result;
}

} // namespace

// Fills rows d*K to d*K+K-1 of block b's candidate and observation tables, with column 0 for beat,
// 1 for bar and 2 for tatum. periodStep sizes its states as 2*K, and choosePeriods maps a row
// below K to direction 0, so d is 0 or 1. Both halves of block b must be filled before
// periodStep(b) runs, because it reads all 2*K rows.
void mTracker::estimatePeriods(unsigned b, unsigned d, const std::vector<double>& s,
                               const std::vector<double>& w)
{
    const Params& p = params;
    const double fr = p.frameRate;
    const unsigned U = p.nResonators;
    const unsigned K = p.nPeriodCandidates;
    const double eps = p.logFloor;

    // Tatum periodicity spectrum: the lag vector, mean removed and tapered,
    // through a zero-padded FFT; bins up to 20 Hz.
    const unsigned M = *std::max_element(p.delays.begin(), p.delays.end());
    // Lag delays[u] goes to slot delays[u]-1. Lags that no resonator uses stay 0.
    std::vector<double> v(M, 0.0);
    for (unsigned u = 0; u < U; ++u)
        v[p.delays[u] - 1] = s[u];
    // N is the smallest power of two not below M. For example, M = 300 gives log2 of about 8.23,
    // rounded up to 9, so N = 512.
    const unsigned N = static_cast<unsigned>(std::pow(2.0, std::ceil(std::log(M) / std::log(2.0))));
    // For example, fr = 100 and N = 512 give min(20, 50) * 512 / 100 = 102.4. That rounds to 102,
    // so 103 bins from 0 to 20 Hz.
    const unsigned nBins = static_cast<unsigned>(roundHalfUp(std::min(20.0, fr / 2) * N / fr) + 1);
    double total = 0.0;
    for (unsigned j = 0; j < M; ++j)
        total += v[j];
    const double mean = total / M;
    for (unsigned j = 0; j < M; ++j)
        v[j] -= mean;
    for (unsigned j = 0; j < M; ++j)
        v[j] *= 0.5 + 0.5 * std::cos(M_PI * (j + 1) / (M + 1));
    // Interleaved real and imaginary parts. Slots past M stay 0 as zero padding up to N points.
    std::vector<double> X(2 * static_cast<std::size_t>(N), 0.0);
    for (unsigned j = 0; j < M; ++j)
        X[2 * j] = v[j];
    fft(X, -1);

    std::vector<double> binPeriod(nBins), tatumSalience(nBins);
    // Bin j of an N-point transform of a sequence sampled fr times a second lies at j*fr/N Hz, so
    // its period is the inverse. Bin 0 would have an infinite period, so it borrows the period of
    // bin 1.
    for (unsigned j = 1; j < nBins; ++j)
        binPeriod[j] = N / (j * fr);
    binPeriod[0] = binPeriod[1];
    for (unsigned j = 0; j < nBins; ++j) {
        const double re = X[2 * j], im = X[2 * j + 1];
        const double spec = std::sqrt(re * re + im * im) / U;
        double prior = 0.0;
        lognormalPdf(binPeriod[j], p.tatumMedian, p.tatumSpread, prior);
        // The prior raised to its exponent, times the square root of the period, times the
        // magnitude scaled by the resonator count.
        tatumSalience[j] = std::pow(prior, p.tatumPriorExponent) * std::sqrt(binPeriod[j]) * spec;
    }

    std::vector<double> delayPeriod(U), beatSalience(U), barSalience(U);
    for (unsigned u = 0; u < U; ++u) {
        delayPeriod[u] = p.delays[u] / fr;
        double prior = 0.0;
        lognormalPdf(delayPeriod[u], p.beatMedian, p.beatSpread, prior);
        beatSalience[u] = std::pow(prior, p.beatPriorExponent) * s[u] / (1 - w[u]);
        lognormalPdf(delayPeriod[u], p.barMedian, p.barSpread, prior);
        barSalience[u] = std::pow(prior, p.barPriorExponent) * s[u] / (1 - w[u]);
    }

    // Beat and bar candidates are drawn from the resonator delay grid, and tatum candidates from
    // the spectrum bins.
    const std::vector<Candidate> beat = pickCandidates(beatSalience, delayPeriod, K, p.beatMedian);
    const std::vector<Candidate> bar = pickCandidates(barSalience, delayPeriod, K, p.barMedian);
    const std::vector<Candidate> tatum = pickCandidates(tatumSalience, binPeriod, K, p.tatumMedian);

    // Relation scores: R1[i][j] for bar i given beat j, R2[j][t] for beat j
    // given tatum t.
    std::vector<double> barPeriods(K), beatPeriods(K);
    for (unsigned f = 0; f < K; ++f) {
        barPeriods[f] = bar[f].period;
        beatPeriods[f] = beat[f].period;
    }
    // Each column of R1 comes from one call with beat candidate j's period and salience and holds
    // one value per bar candidate. Adding eps keeps a zero mixture value at log(eps) instead of
    // minus infinity.
    std::vector<std::vector<double>> R1(K, std::vector<double>(K)), R2(K, std::vector<double>(K));
    std::vector<double> mixture;
    for (unsigned j = 0; j < K; ++j) {
        gaussianMixture(barPeriods, {beat[j].period, beat[j].salience}, p.relationSpread,
                        p.relationWeights, mixture);
        for (unsigned i = 0; i < K; ++i)
            R1[i][j] = std::log(mixture[i] + eps);
    }
    for (unsigned t = 0; t < K; ++t) {
        gaussianMixture(beatPeriods, {tatum[t].period, tatum[t].salience}, p.relationSpread,
                        p.relationWeights, mixture);
        for (unsigned j = 0; j < K; ++j)
            R2[j][t] = std::log(mixture[j] + eps);
    }

    // A salience of 0 from the fallback list becomes log(eps), so it stays finite in the sums
    // below.
    std::vector<double> beatLog(K), barLog(K), tatumLog(K);
    for (unsigned f = 0; f < K; ++f) {
        beatLog[f] = std::log(beat[f].salience + eps);
        barLog[f] = std::log(bar[f].salience + eps);
        tatumLog[f] = std::log(tatum[f].salience + eps);
    }

    // Each candidate keeps the best score of a combination that contains
    // it; an entry holding exactly 0.0 counts as empty.
    auto keep = [](double& entry, double score) {
        // This relies on the observation rows starting at 0.0. A stored score that happens to
        // equal 0.0 is replaced by the next score, even a lower one.
        if (entry == 0.0 || score > entry)
            entry = score;
    };
    std::vector<std::vector<double>>& observation = periodObservation.at(b);
    for (unsigned j = 0; j < K; ++j)
        for (unsigned i = 0; i < K; ++i)
            for (unsigned t = 0; t < K; ++t) {
                // Every one of the K^3 combinations is scored. K = 5 gives 125 scores, and each
                // candidate sees 25 of them.
                const double score = p.beatWeight * beatLog[j] + p.barWeight * barLog[i] +
                                     p.tatumWeight * tatumLog[t] + R1[i][j] + R2[j][t];
                keep(observation[d * K + j][0], score);
                keep(observation[d * K + i][1], score);
                keep(observation[d * K + t][2], score);
            }

    std::vector<std::vector<double>>& candidates = periodCandidates.at(b);
    for (unsigned f = 0; f < K; ++f) {
        candidates[d * K + f][0] = beat[f].period;
        candidates[d * K + f][1] = bar[f].period;
        candidates[d * K + f][2] = tatum[f].period;
    }
}

// One forward Viterbi step for block b on each of the three levels, over 2*K states per block.
// periodStep(b-1) must have run first, because it supplies the previous scores.
void mTracker::periodStep(unsigned b)
{
    const unsigned states = 2 * params.nPeriodCandidates;
    for (unsigned l = 0; l < 3; ++l) {
        if (b == 0) {
            for (unsigned j = 0; j < states; ++j)
                periodScore[0][j][l] = periodObservation[0][j][l];
            continue;
        }
        std::vector<double> from(states), to(states);
        for (unsigned i = 0; i < states; ++i) {
            from[i] = periodCandidates[b - 1][i][l];
            to[i] = periodCandidates[b][i][l];
        }
        ZEBMathLibrary::Matrix<double> T(states, states);
        // Row i of T holds the transition from previous state i to each current state. The
        // previous score of i is added across that row.
        periodTransitionMatrix(from, to, params.periodTransitionSpread[l], T);
        for (unsigned i = 0; i < states; ++i)
            for (unsigned j = 0; j < states; ++j)
                T[i][j] += periodScore[b - 1][i][l];
        for (unsigned j = 0; j < states; ++j) {
            // Starting 1 below T[0][j] guarantees that the i = 0 comparison succeeds. periodBack
            // therefore gets written for every j, even when every entry of the column is equal.
            double best = T[0][j] - 1.0;
            for (unsigned i = 0; i < states; ++i)
                if (T[i][j] > best) {
                    best = T[i][j];
                    periodBack[b - 1][j][l] = i;
                }
            periodScore[b][j][l] = best + periodObservation[b][j][l];
        }
    }
}

// Backtracks each level through all blocks. A block's period becomes the real part of pulseParams,
// and the imaginary part is set to 0 for the phase to be added later. direction records which half
// of the 2*K states the path chose.
void mTracker::choosePeriods()
{
    const unsigned K = params.nPeriodCandidates;
    const unsigned nB = static_cast<unsigned>(periodScore.size());
    std::vector<unsigned> path;
    for (unsigned l = 0; l < 3; ++l) {
        viterbiBacktrack(periodScore, periodBack, 2 * K, static_cast<int>(l), path);
        for (unsigned b = 0; b < nB; ++b) {
            pulseParams[b][l] = std::complex<double>(periodCandidates[b][path[b]][l], 0.0);
            direction[b][l] = path[b] < K ? 0u : 1u;
        }
    }
}

} // namespace meterTracker
