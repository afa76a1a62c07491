// Meter tracker: construction, input, lifecycle, the analysis driver and the
// block periodicity of the resonator passes.
#include "lib/meter_noncausal/mTracker.h"

#include <algorithm>
#include <cmath>

#include "lib/meter_noncausal/AnalysisCancelled.h"
#include "lib/meter_noncausal/ParallelWork.h"

namespace meterTracker {

namespace {

// Refuses an unsupported rate before anything is derived from it.
unsigned checkedRate(unsigned rate)
{
    Onsets::checkRate(rate);
    return rate;
}

const unsigned nBandSignals = 37;

// acc[i] += p[i][j] for j = 0..count-1, in that order, for eight
// independent lanes. Lane arithmetic is plain IEEE addition, so every width
// gives the values of the scalar loop; the lanes only keep the adder busy.
typedef double Pair __attribute__((vector_size(16)));

void accumulateTermsPairs(const double* const* p, unsigned count, double* acc)
{
    Pair s0 = {acc[0], acc[1]}, s1 = {acc[2], acc[3]}, s2 = {acc[4], acc[5]}, s3 = {acc[6], acc[7]};
    for (unsigned j = 0; j < count; ++j) {
        s0 += Pair{p[0][j], p[1][j]};
        s1 += Pair{p[2][j], p[3][j]};
        s2 += Pair{p[4][j], p[5][j]};
        s3 += Pair{p[6][j], p[7][j]};
    }
    const Pair all[4] = {s0, s1, s2, s3};
    for (unsigned i = 0; i < 8; ++i)
        acc[i] = all[i / 2][i % 2];
}

#if defined(__x86_64__) || defined(__i386__)
typedef double Quad __attribute__((vector_size(32)));

// The same with four lanes per register where the processor has AVX.
__attribute__((target("avx"))) void accumulateTermsQuads(const double* const* p, unsigned count, double* acc)
{
    Quad s0 = {acc[0], acc[1], acc[2], acc[3]}, s1 = {acc[4], acc[5], acc[6], acc[7]};
    for (unsigned j = 0; j < count; ++j) {
        s0 += Quad{p[0][j], p[1][j], p[2][j], p[3][j]};
        s1 += Quad{p[4][j], p[5][j], p[6][j], p[7][j]};
    }
    for (unsigned i = 0; i < 4; ++i) {
        acc[i] = s0[i];
        acc[i + 4] = s1[i];
    }
}

void accumulateTerms(const double* const* p, unsigned count, double* acc)
{
    static const bool avx = __builtin_cpu_supports("avx");
    if (avx)
        accumulateTermsQuads(p, count, acc);
    else
        accumulateTermsPairs(p, count, acc);
}
#else
void accumulateTerms(const double* const* p, unsigned count, double* acc)
{
    accumulateTermsPairs(p, count, acc);
}
#endif

// Term j of resonator u's sum: (j-th oldest delay-line value)^2 / a_u^2,
// as the bank keeps it beside the line.
inline double squaredTerm(const Resonators& bank, unsigned u, unsigned j)
{
    return bank.squaredTerms(u)[(bank.oldest(u) + j) % bank.delay(u)];
}

// Advances the delay lines of resonators u0..u0+count-1 (count <= 8) of a
// bank with the delays 1..U over the block x and then, while they are still
// in cache, reduces them to sums[i] = sum over j = 0..u, in that order, of
// line_u[j]^2 / a_u^2 for u = u0 + i, where line_u[j] is the j-th oldest
// value. The bank keeps these terms beside its lines, so each is divided
// out once rather than in every block the value stays in its line. Eight
// resonators run side by side, two or four per register, so that their
// additions do not wait for each other; each one still adds its own terms
// in ascending j, so every sum is the one a plain loop gives.
void advanceAndSumSquares(Resonators& bank, const double* x, unsigned n, unsigned u0,
                          unsigned count, double* sums)
{
    bank.advanceRange(x, n, u0, count);
    if (count < 8) {
        for (unsigned i = 0; i < count; ++i) {
            double sum = 0.0;
            for (unsigned j = 0; j <= u0 + i; ++j)
                sum += squaredTerm(bank, u0 + i, j);
            sums[i] = sum;
        }
        return;
    }
    const double* cells[8];
    unsigned first[8], tau[8];
    for (unsigned i = 0; i < 8; ++i) {
        cells[i] = bank.squaredTerms(u0 + i);
        first[i] = bank.oldest(u0 + i);
        tau[i] = bank.delay(u0 + i);
    }
    double lane[8] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
    // Terms j = 0..u0 are common to all eight. The j-th oldest value of line
    // i is cell first_i + j until the ring wraps at j = tau_i - first_i, then
    // cell first_i + j - tau_i: split j at the wraps so that each stretch
    // reads every line at a fixed offset.
    const unsigned common = u0 + 1;
    for (unsigned j0 = 0; j0 < common;) {
        unsigned j1 = common;
        const double* p[8];
        for (unsigned i = 0; i < 8; ++i) {
            const unsigned wrap = tau[i] - first[i];
            std::ptrdiff_t offset = static_cast<std::ptrdiff_t>(first[i]);
            if (j0 < wrap)
                j1 = std::min(j1, wrap);
            else
                offset -= tau[i];
            p[i] = cells[i] + (static_cast<std::ptrdiff_t>(j0) + offset);
        }
        accumulateTerms(p, j1 - j0, lane);
        j0 = j1;
    }
    // The longer lines' remaining terms, still in ascending j.
    for (unsigned i = 1; i < 8; ++i)
        for (unsigned j = u0 + 1; j <= u0 + i; ++j)
            lane[i] += squaredTerm(bank, u0 + i, j);
    for (unsigned i = 0; i < 8; ++i)
        sums[i] = lane[i];
}

} // namespace

mTracker::mTracker(unsigned rate)
    : params(checkedRate(rate)), sampleRate(rate), updateRate(1.0), accentAnalyser(static_cast<int>(rate))
{
    tatums.assign(1, 0.0);
    beats.assign(1, 0.0);
    bars.assign(1, 0.0);
    nChannels = 0;
    channelMean.assign(1, 0.0);
    channelEnergy.assign(1, 0.0);
    bandAccentSignals.assign(nBandSignals, std::vector<double>());

    sampleRate = rate;
    updateRate = 1.0;
    accentAnalyser.setSampleRate(rate);
    params.setSampleRate(rate);
    reset();

    nChannels = static_cast<uint32_t>(
        std::ceil(static_cast<double>(params.nBands) / params.bandsPerChannel));
    channelMean.resize(nChannels, 0.0);
    buildBanks();

    phaseScore.clear();
    phaseBack.clear();
    phaseCandidates.clear();
    periodCandidates.clear();
    periodObservation.clear();
    periodScore.clear();
    periodBack.clear();
    channelEnergy.assign(nChannels, 0.0);
}

mTracker::~mTracker() = default;

void mTracker::buildBanks()
{
    resonators.clear();
    for (unsigned ch = 0; ch < nChannels; ++ch) {
        resonators.push_back(std::make_unique<Resonators>(
            params.delays, params.gains, params.integrationDecay,
            static_cast<int>(params.resonatorHop)));
        resonators.back()->keepSquaredTerms();
    }
}

void mTracker::reset()
{
    accentAnalyser.reset();
    tatums.assign(1, 0.0);
    beats.assign(1, 0.0);
    bars.assign(1, 0.0);
    for (unsigned ch = 0; ch < nChannels; ++ch) {
        resonators[ch]->reset();
        channelMean[ch] = 0.0;
    }
    pulseParams = ZEBMathLibrary::Matrix<std::complex<double>>(1, 1);
    direction = ZEBMathLibrary::Matrix<unsigned>(1, 1, 0u);
    blocksDone = 0;
    nextFrame = 0;
    std::fill(channelEnergy.begin(), channelEnergy.end(), 0.0);
}

void mTracker::setSampleRate(unsigned rate)
{
    checkedRate(rate);
    updateRate = 1.0;
    sampleRate = rate;
    accentAnalyser.setSampleRate(rate);
    params.setSampleRate(rate);
    // The delays follow the accent frame rate: banks built for another
    // rate would no longer match the parameters.
    buildBanks();
    reset();
}

void mTracker::setCancelFlag(const std::atomic<bool>* flag)
{
    cancelFlag = flag;
    accentAnalyser.setCancelFlag(flag);
}

void mTracker::checkCancelled() const
{
    if (cancelFlag && cancelFlag->load(std::memory_order_relaxed))
        throw AnalysisCancelled();
}

void mTracker::addSamples(const double* samples, unsigned count)
{
    accentAnalyser.addSamples(samples, count);
}

void mTracker::addSamples(std::shared_ptr<const SampleSource> samples)
{
    accentAnalyser.addSamples(std::move(samples));
}

void mTracker::takeOnsets(std::vector<std::vector<double>>& signals)
{
    signals = std::move(bandAccentSignals);
    bandAccentSignals.assign(nBandSignals, std::vector<double>());
}

bool mTracker::analyse()
{
    try {
        return runAnalysis();
    } catch (const AnalysisCancelled&) {
        return false;
    }
}

void mTracker::sizeBlockTables(unsigned nB)
{
    const unsigned K = params.nPeriodCandidates;
    const unsigned Q = params.nPhaseCandidates;
    const BlockScores::value_type periodBlock(2 * K, std::vector<double>(3, 0.0));
    const BlockPointers::value_type periodPointers(2 * K, std::vector<unsigned>(3, 0u));
    periodCandidates.assign(nB, periodBlock);
    periodObservation.assign(nB, periodBlock);
    periodScore.assign(nB, periodBlock);
    periodBack.assign(nB, periodPointers);
    const BlockScores::value_type phaseBlock(Q, std::vector<double>(2, 0.0));
    const BlockPointers::value_type phasePointers(Q, std::vector<unsigned>(2, 0u));
    phaseScore.assign(nB, phaseBlock);
    phaseBack.assign(nB, phasePointers);
    phaseCandidates.assign(nB, phaseBlock);

    phaseDelay.resize(nB, 2, 0.0);
    if (pulseParams.nCols() < 3 || pulseParams.nRows() < nB)
        pulseParams.resize(nB, 3, std::complex<double>(0.0, 0.0));
    if (direction.nCols() < 3 || direction.nRows() < nB)
        direction.resize(nB, 3, 0u);
    phaseObservation = ZEBMathLibrary::Matrix<double>(Q, 2, 0.0);
}

bool mTracker::runAnalysis()
{
    // The passes and the phase estimation read every frame from 0 on, so a
    // tracker analyses once per reset.
    if (blocksDone > 0)
        return false;
    checkCancelled();

    // Intake.
    if (!accentAnalyser.process())
        return false;
    checkCancelled();
    const double fr = params.frameRate;
    const unsigned L = static_cast<unsigned>(roundHalfUp(fr / updateRate));
    // The accent block from nextFrame on, band by band: F frames of B bands.
    const unsigned F = accentAnalyser.accentBlockColumns(nextFrame);
    if (F == 0)
        return false;
    const unsigned end = nextFrame + F;
    if (end < L)
        return false;
    const unsigned nB = static_cast<unsigned>(std::floor((static_cast<double>(end) - L) / L) + 1);
    if (nB <= blocksDone)
        return false;

    // The band signals take the block straight from the accent store, and
    // the steps below read them instead of a copy of the block.
    const unsigned B = accentAnalyser.nBands();
    for (unsigned c = 0; c < B; ++c) {
        checkCancelled();
        std::vector<double>& signal = bandAccentSignals.at(c);
        const std::size_t needed = static_cast<std::size_t>(nextFrame) + F;
        if (signal.size() < needed) {
            signal.reserve(needed);
            signal.resize(needed);
        }
        accentAnalyser.copyAccentBlockRow(c, nextFrame, signal.data() + nextFrame);
    }
    // Only the frames after the analysed blocks stay in the store (the
    // forward pass ends at frame nB L); dropping the rest now rather than at
    // the end keeps one copy of the accents instead of two.
    accentAnalyser.discardBefore(nB * L);

    // Channel sums of bandsPerChannel bands each, lowest bands first; only
    // the channels the accent input has are run.
    const unsigned perChannel = params.bandsPerChannel;
    const unsigned nChA = static_cast<unsigned>(std::ceil(static_cast<double>(B) / perChannel));
    activeChannels = std::min(nChA, nChannels);
    ChannelInput input;
    input.channels.assign(activeChannels, std::vector<double>(F, 0.0));
    for (unsigned ch = 0; ch < activeChannels; ++ch) {
        checkCancelled();
        std::vector<double>& channel = input.channels[ch];
        for (unsigned k = 0; k < perChannel && perChannel * ch + k < B; ++k) {
            const double* row = bandAccentSignals[perChannel * ch + k].data() + nextFrame;
            for (unsigned r = 0; r < F; ++r)
                channel[r] += row[r];
        }
    }

    // Running mean per channel; every frame then loses the final mean.
    for (unsigned ch = 0; ch < activeChannels; ++ch) {
        checkCancelled();
        std::vector<double>& channel = input.channels[ch];
        double mean = channelMean[ch];
        for (unsigned r = 0; r < F; ++r) {
            const double n = static_cast<double>(nextFrame) + r;
            mean = (n * mean + channel[r]) / (n + 1);
        }
        channelMean[ch] = mean;
        for (unsigned r = 0; r < F; ++r)
            channel[r] -= mean;
        input.reversed.emplace_back(channel.rbegin(), channel.rend());
    }
    checkCancelled();

    // Preparation.
    sizeBlockTables(nB);
    std::fill(channelEnergy.begin(), channelEnergy.end(), 0.0);
    const unsigned U = params.nResonators;
    std::vector<std::vector<double>> backwardS(nB), backwardW(nB);

    std::vector<const double*> inputs(activeChannels);
    const double warmUpSeconds = 3.0;

    // Backward pass: block b is forward block nB-1-b read backwards; the
    // newest end - nB*L frames are left out of both passes.
    std::vector<std::vector<double>> s, w;
    const unsigned skipped = end - nB * L;
    for (unsigned ch = 0; ch < activeChannels; ++ch)
        inputs[ch] = input.reversed[ch].data() + skipped;
    periodicityPass(inputs, skipped + L - 1, nB, s, w);
    for (unsigned b = blocksDone; b < nB; ++b) {
        if ((b + 1) * fr < 2 * (warmUpSeconds * fr)) {
            const double weight = (b + 1) * fr / (2 * warmUpSeconds * fr);
            for (unsigned u = 0; u < U; ++u)
                s[b][u] *= weight;
        }
        std::vector<double>& column = backwardS[nB - 1 - b];
        column.resize(U);
        for (unsigned u = 0; u < U; ++u)
            column[u] = 0.8 * s[b][u];
        backwardW[nB - 1 - b] = std::move(w[b]);
    }

    // Restart.
    nextFrame = 0;
    blocksDone = 0;
    for (unsigned ch = 0; ch < nChannels; ++ch)
        resonators[ch]->reset();
    std::fill(channelEnergy.begin(), channelEnergy.end(), 0.0);

    // Forward pass with the period search.
    for (unsigned ch = 0; ch < activeChannels; ++ch)
        inputs[ch] = input.channels[ch].data();
    periodicityPass(inputs, L - 1, nB, s, w);
    // A block's period candidates depend on its own periodicity alone, so
    // pieces of blocks run side by side; the Viterbi steps then link the
    // blocks in order.
    const unsigned blocksPerPiece = 16;
    forEachInParallel((nB - blocksDone + blocksPerPiece - 1) / blocksPerPiece, [&](std::size_t piece) {
        checkCancelled();
        const unsigned first = blocksDone + static_cast<unsigned>(piece) * blocksPerPiece;
        for (unsigned b = first; b < std::min(nB, first + blocksPerPiece); ++b) {
            if (0.8 * (b + 1) * fr < 2 * (warmUpSeconds * fr)) {
                const double weight = 0.8 * (b + 1) * fr / (2 * warmUpSeconds * fr);
                for (unsigned u = 0; u < U; ++u)
                    s[b][u] *= weight;
            }
            estimatePeriods(b, 0, s[b], w[b]);
            estimatePeriods(b, 1, backwardS[b], backwardW[b]);
        }
    });
    for (unsigned b = blocksDone; b < nB; ++b) {
        checkCancelled();
        nextFrame = b * L + L;
        periodStep(b);
    }
    backwardS.clear();
    backwardW.clear();

    // Completion.
    checkCancelled();
    choosePeriods();
    estimatePhases(input, F, L, nB);
    makePulseTrains();
    blocksDone = nB;
    return true;
}

void mTracker::blockPeriodicity(unsigned lastFrame, const std::vector<const double*>& inputs,
                                std::vector<double>& s, std::vector<double>& w)
{
    std::vector<std::vector<double>> blockS, blockW;
    periodicityPass(inputs, lastFrame, 1, blockS, blockW);
    s = std::move(blockS[0]);
    w = std::move(blockW[0]);
}

void mTracker::periodicityPass(const std::vector<const double*>& inputs, unsigned firstLastFrame,
                               unsigned nBlocks, std::vector<std::vector<double>>& s,
                               std::vector<std::vector<double>>& w)
{
    const unsigned U = params.nResonators;
    const unsigned L = static_cast<unsigned>(roundHalfUp(params.frameRate / updateRate));
    const double beta = params.integrationDecay;
    const unsigned nCh = static_cast<unsigned>(inputs.size());

    // w_u: share of the white-noise energy each comb has built up by the
    // end of the block. Blocks are independent: pieces of them run side by
    // side.
    w.assign(nBlocks, std::vector<double>(U));
    const unsigned blocksPerPiece = 32;
    forEachInParallel((nBlocks + blocksPerPiece - 1) / blocksPerPiece, [&](std::size_t piece) {
        const unsigned first = static_cast<unsigned>(piece) * blocksPerPiece;
        for (unsigned b = first; b < std::min(nBlocks, first + blocksPerPiece); ++b) {
            const unsigned lastFrame = firstLastFrame + b * L;
            for (unsigned u = 0; u < U; ++u) {
                const double periods = std::ceil((lastFrame + 1.0) / params.delays[u]);
                const double decay = std::pow(params.gains[u], periods);
                w[b][u] = (1 - decay * decay) * params.normalisation[u].first;
            }
        }
    });

    // Leaky input energy of each channel since the start of the pass.
    std::vector<std::vector<double>> energy(nCh, std::vector<double>(nBlocks));
    for (unsigned ch = 0; ch < nCh; ++ch)
        for (unsigned b = 0; b < nBlocks; ++b) {
            const double e = resonators[ch]->inputEnergy(inputs[ch] + static_cast<std::size_t>(b) * L, L);
            const double E = std::pow(beta, static_cast<double>(L)) * channelEnergy[ch] + e;
            channelEnergy[ch] = E;
            energy[ch][b] = E;
        }

    // The blocks of one resonator group follow each other, so that its
    // delay lines stay in cache over the whole pass. Groups touch only their
    // own delay lines and periodicity values, so they run side by side, the
    // longest (slowest) first; within a group the channels still follow
    // each other, so every value sums the channels in their order.
    s.assign(nBlocks, std::vector<double>(U, 0.0));
    const unsigned nGroups = (U + 7) / 8;
    forEachInParallel(nGroups, [&](std::size_t piece) {
        const unsigned u0 = 8 * (nGroups - 1 - static_cast<unsigned>(piece));
        double sums[8];
        for (unsigned ch = 0; ch < nCh; ++ch) {
            Resonators& bank = *resonators[ch];
            checkCancelled();
            const unsigned count = std::min(8u, U - u0);
            for (unsigned b = 0; b < nBlocks; ++b) {
                advanceAndSumSquares(bank, inputs[ch] + static_cast<std::size_t>(b) * L, L, u0,
                                     count, sums);
                const double E = energy[ch][b];
                const double scale = (1 - beta) * E;
                double* sb = s[b].data();
                const double* wb = w[b].data();
                for (unsigned i = 0; i < count; ++i) {
                    const unsigned u = u0 + i;
                    // r_u: mean squared comb output over the last tau_u
                    // frames (the line holds a_u times the outputs).
                    const double r = 1.0 / (u + 1) * sums[i];
                    // A channel whose input has been exactly zero all along
                    // has no energy to normalise by: no periodicity rather
                    // than 0/0.
                    double value = E > 0 ? r / scale - wb[u] : 0.0;
                    if (value < 0)
                        value = 0.0;
                    if (ch == 0)
                        sb[u] = value;
                    else
                        sb[u] += value;
                }
            }
        }
    });
    if (nCh > 1)
        for (unsigned b = 0; b < nBlocks; ++b)
            for (unsigned u = 0; u < U; ++u)
                s[b][u] = s[b][u] * (1.0 / nCh);
}

} // namespace meterTracker
