// Meter tracker: phase estimation of beat and bar.
//
// For block b and a level whose period came from the forward pass, a single
// comb tuned to the period runs over every channel from frame 0 to the end of
// the block; for a period from the backward pass it runs from the last frame
// down to the start of the block. Run fresh for every block this costs time
// quadratic in the length of the recording. The combs below are kept per
// delay and continued from block to block instead: a comb continued over
// further frames holds exactly the values it would hold after one run over
// all of them, so the results are the same. Backward combs are advanced from
// the last block down, before the Viterbi steps run in ascending order.
#include <algorithm>
#include <cmath>
#include <map>

#include "lib/meter_noncausal/mTracker.h"

namespace meterTracker {

namespace {

// One comb of one delay per channel and the number of input frames it has
// consumed.
struct CombRun
{
    std::vector<std::unique_ptr<Resonators>> banks;
    std::size_t consumed = 0;
};

// Phase candidates of one block and level.
struct PhaseChoice
{
    unsigned tau = 0;
    std::vector<double> observation; // Q log scores
    std::vector<double> times;       // Q phase times, seconds
};

} // namespace

void mTracker::estimatePhases(const ChannelInput& input, unsigned F, unsigned L, unsigned nB)
{
    const Params& p = params;
    const double fr = p.frameRate;
    const unsigned U = p.nResonators;
    const unsigned Q = p.nPhaseCandidates;
    const unsigned nCh = activeChannels;

    // Candidates of every block and level, computed first so that each comb
    // can be continued in the order its direction runs.
    std::vector<PhaseChoice> choices(static_cast<std::size_t>(nB) * 2);
    std::map<unsigned, CombRun> forwardRuns, backwardRuns;

    auto nearestDelay = [&](double period) {
        unsigned c = 0;
        for (unsigned u = 1; u < U; ++u)
            if (std::fabs(fr * period - p.delays[u]) < std::fabs(fr * period - p.delays[c]))
                c = u;
        return c;
    };

    auto evaluate = [&](unsigned b, unsigned l, unsigned c, CombRun& run, std::size_t upTo,
                        const std::vector<std::vector<double>>& signal, bool backward) {
        const unsigned tau = p.delays[c];
        if (run.banks.empty())
            for (unsigned ch = 0; ch < nCh; ++ch)
                run.banks.push_back(std::make_unique<Resonators>(
                    std::vector<unsigned>{tau}, std::vector<double>{p.gains[c]},
                    p.integrationDecay, static_cast<int>(p.resonatorHop)));
        if (upTo > run.consumed) {
            for (unsigned ch = 0; ch < nCh; ++ch)
                run.banks[ch]->advance(signal[ch].data() + run.consumed, upTo - run.consumed);
            run.consumed = upTo;
        }

        // Y: one row per position within the period, the row k belonging to
        // accent frame last - tau + 1 + k.
        ZEBMathLibrary::Matrix<double> Y(tau, std::max(nCh, 1u), 0.0);
        std::vector<double> line(tau);
        for (unsigned ch = 0; ch < nCh; ++ch) {
            run.banks[ch]->copyDelayLine(0, line.data());
            for (unsigned k = 0; k < tau; ++k) {
                if (backward)
                    Y[tau - 1 - k][ch] = line[k];
                else
                    Y[k][ch] = line[k];
            }
        }
        const long long last = backward ? static_cast<long long>(b) * L + tau - 1
                                        : static_cast<long long>(b + 1) * L - 1;

        std::vector<double> h(tau, 0.0);
        if (l == 0) {
            // The lowest channels weigh most: 5, 4, 3, 2.
            for (unsigned k = 0; k < tau; ++k) {
                double sum = 0.0;
                for (unsigned ch = 0; ch < nCh; ++ch)
                    sum += (nChannels - ch + 1) * Y[k][ch];
                h[k] = sum;
            }
        } else {
            barPhase(Y, h);
        }

        std::vector<unsigned> idx;
        findPeaks(h, Q, idx);
        if (idx.empty() || idx[0] >= tau) {
            // No local maximum: one candidate in the middle of the period,
            // repeated in every row so that no row keeps another block's score.
            idx.assign(Q, static_cast<unsigned>(std::ceil(0.5 * tau)));
        } else {
            for (unsigned i = 1; i < Q; ++i)
                if (idx[i] >= tau)
                    idx[i] = idx[i - 1];
        }

        PhaseChoice& choice = choices[static_cast<std::size_t>(b) * 2 + l];
        choice.tau = tau;
        choice.observation.resize(Q);
        choice.times.resize(Q);
        for (unsigned i = 0; i < Q; ++i) {
            choice.observation[i] = std::log(std::max(h[idx[i]], 0.0) + p.logFloor);
            const long long frame = static_cast<long long>(idx[i]) + (last + 1 - tau) + 1;
            choice.times[i] = frame / fr + 0.5 / fr;
        }
    };

    // Backward-pass periods: combs from the last frame down to each block.
    for (unsigned b = nB; b-- > 0;) {
        checkCancelled();
        for (unsigned l = 0; l < 2; ++l) {
            if (direction[b][l] != 1)
                continue;
            const unsigned c = nearestDelay(pulseParams[b][l].real());
            evaluate(b, l, c, backwardRuns[p.delays[c]], static_cast<std::size_t>(F) - b * L,
                     input.reversed, true);
        }
    }
    backwardRuns.clear();
    // Forward-pass periods: combs from frame 0 to the end of each block.
    for (unsigned b = 0; b < nB; ++b) {
        checkCancelled();
        for (unsigned l = 0; l < 2; ++l) {
            if (direction[b][l] == 1)
                continue;
            const unsigned c = nearestDelay(pulseParams[b][l].real());
            evaluate(b, l, c, forwardRuns[p.delays[c]], static_cast<std::size_t>(b + 1) * L,
                     input.channels, false);
        }
    }
    forwardRuns.clear();

    // Viterbi steps in block order.
    ZEBMathLibrary::Matrix<double>& observation = phaseObservation;
    ZEBMathLibrary::Matrix<double> T(Q, Q);
    std::vector<double> from(Q), to(Q);
    for (unsigned b = 0; b < nB; ++b) {
        checkCancelled();
        for (unsigned l = 0; l < 2; ++l) {
            const PhaseChoice& choice = choices[static_cast<std::size_t>(b) * 2 + l];
            for (unsigned i = 0; i < Q; ++i) {
                observation[i][l] = choice.observation[i];
                phaseCandidates[b][i][l] = choice.times[i];
            }
            phaseDelay[b][l] = choice.tau;

            if (b == 0) {
                for (unsigned i = 0; i < Q; ++i)
                    phaseScore[0][i][l] = observation[i][l];
                continue;
            }
            for (unsigned i = 0; i < Q; ++i) {
                from[i] = phaseCandidates[b - 1][i][l];
                to[i] = phaseCandidates[b][i][l];
            }
            phaseTransitionMatrix(from, phaseDelay[b - 1][l] / fr, to, p.phaseTransitionSpread, T);
            for (unsigned i = 0; i < Q; ++i)
                for (unsigned j = 0; j < Q; ++j)
                    T[i][j] += phaseScore[b - 1][i][l];
            for (unsigned j = 0; j < Q; ++j) {
                double best = T[0][j];
                unsigned index = 0;
                for (unsigned i = 0; i < Q; ++i)
                    if (T[i][j] > best) {
                        best = T[i][j];
                        index = i;
                    }
                phaseScore[b][j][l] = best;
                phaseBack[b - 1][j][l] = index;
            }
            for (unsigned j = 0; j < Q; ++j)
                phaseScore[b][j][l] += observation[j][l];
        }
    }

    // Back-tracking; the tatum takes the beat's phase.
    std::vector<unsigned> path;
    for (unsigned l = 0; l < 2; ++l) {
        viterbiBacktrack(phaseScore, phaseBack, Q, static_cast<int>(l), path);
        for (unsigned b = 0; b < nB; ++b) {
            std::complex<double>& value = pulseParams[b][l];
            value = std::complex<double>(value.real(), value.imag() + phaseCandidates[b][path[b]][l]);
            if (l == 0)
                pulseParams[b][2] = std::complex<double>(pulseParams[b][2].real(), value.imag());
        }
    }
}

} // namespace meterTracker
