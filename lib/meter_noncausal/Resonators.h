// A bank of feedback comb filters ("resonators") listening to one accent
// signal. Resonator r computes y(t) = (1 - a_r) x(t) + a_r y(t - tau_r); its
// delay line holds a_r times its last tau_r outputs, so that blocks of any
// length chain seamlessly. Each line is stored as a ring (its oldest value
// in cell oldestCell[r]); getState and copyDelayLine present it oldest first.
#pragma once

#include <cstddef>
#include <vector>

#include "lib/meter_noncausal/Matrix"

namespace meterTracker {

class Resonators
{
public:
    // integration: w > 1 moving sum of floor(w) values, 0 < w < 1 leaky
    // integration with decay w, w = 1 none, w <= 0 raw filter output.
    // hop < 1 gives one output per processed block.
    Resonators(const std::vector<unsigned>& delays, const std::vector<double>& gains,
               const double& integration, const int& hop);
    Resonators(const Resonators&) = delete;
    Resonators& operator=(const Resonators&) = delete;
    virtual ~Resonators() = default;

    void reset();

    // Runs every resonator over the block x (oldest first), continuing from
    // the delay lines. With w > 0, energy receives the input energy and
    // outputs one row per output and one column per resonator.
    void process(const std::vector<double>& x, std::vector<double>& energy,
                 ZEBMathLibrary::Matrix<double>& outputs);

    // Element (i, c), c >= i, receives state element c * nResonators + i;
    // elements below the diagonal are not written.
    void getState(ZEBMathLibrary::Matrix<double>& m) const;

    // Same delay-line update as process() without the per-resonator outputs,
    // which the meter analysis does not read; returns the block's input
    // energy (the single output of process() for hop < 1, 0 when w <= 0).
    double advance(const double* x, std::size_t n);
    // advance() split up: the delay lines of resonators first..first+count-1
    // only, and the input energy alone, so that a caller can read a few delay
    // lines while they are still in cache.
    void advanceRange(const double* x, std::size_t n, unsigned first, unsigned count);
    double inputEnergy(const double* x, std::size_t n) const;

    // From now on advanceRange (not process or advance) also keeps, beside
    // every delay-line cell, its value v as v * v / (a_r * a_r): a value
    // stays in a line for several blocks, and a caller that sums these terms
    // block after block then computes each of them once.
    void keepSquaredTerms();
    // The terms of resonator r, laid out like cells(r).
    const double* squaredTerms(unsigned r) const { return terms.data() + lineStart[r]; }

    // The delay line of resonator r, oldest first, into out (its delay's
    // count of values).
    void copyDelayLine(unsigned r, double* out) const;
    // The ring itself: delay(r) cells, the oldest value in cell oldest(r).
    const double* cells(unsigned r) const { return state.data() + lineStart[r]; }
    unsigned oldest(unsigned r) const { return oldestCell[r]; }
    unsigned delay(unsigned r) const { return delays[r]; }
    unsigned size() const { return nResonators; }

private:
    static void combFilterBank(const double* x, double* state, const std::size_t* lineStart,
                               unsigned* oldest, const double* delays, const double* gains,
                               unsigned nResonators, std::size_t n, double w, int hop,
                               std::size_t nOutputs, double* outputs, double* inputEnergy);

    std::vector<unsigned> delays;
    std::vector<double> gains;
    unsigned nResonators;
    unsigned maxDelay;
    double integration;
    int hop;
    std::vector<double> state;          // the delay lines, one after the other
    std::vector<std::size_t> lineStart; // per resonator: its first cell in state
    std::vector<unsigned> oldestCell; // per resonator: the cell of its oldest value
    bool keepsTerms = false;
    std::vector<double> terms; // per cell of state: value^2 / gain^2, when kept

    // Terms of the last `written` cells line r received (up to its delay).
    void updateTerms(unsigned r, std::size_t written);
};

} // namespace meterTracker
