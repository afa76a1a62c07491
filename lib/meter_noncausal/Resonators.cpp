#include "lib/meter_noncausal/Resonators.h"

#include <algorithm>
#include <cmath>

#include "lib/meter_noncausal/HugePages.h"
#include "lib/meter_noncausal/MeterCheck.h"

namespace meterTracker {

namespace {

// Two doubles, one SSE2 register on x86-64. Lane arithmetic is plain IEEE
// multiply and add, so results equal those of scalar code.
typedef double Lanes __attribute__((vector_size(16)));

inline Lanes loadLanes(const double* p)
{
    Lanes v;
    __builtin_memcpy(&v, p, sizeof v);
    return v;
}

inline void storeLanes(double* p, Lanes v)
{
    __builtin_memcpy(p, &v, sizeof v);
}

// Advances one delay line S of length tau over the n inputs x; y (may be
// null) receives the filter output. The line is circular: cell `oldest`
// holds its oldest value, and the value needed at frame t of the block is in
// cell (oldest + t) mod tau, which then receives the new one; so no values
// move between blocks. The three kinds of resonator follow the gain: 0 is the
// lag product x(t) x(t - tau), +-1 the feed-forward comb x(t) + g x(t - tau),
// anything else the recursive comb.
void runComb(const double* x, std::size_t n, double* S, std::size_t tau, unsigned& oldest,
             double g, double* y)
{
    const double c = 1 - g;
    const Lanes cv = {c, c}, gv = {g, g};
    std::size_t k = oldest;
    // Runs up to the end of the line touch distinct cells, so each run is a
    // plain element-wise loop.
    for (std::size_t t = 0; t < n;) {
        const std::size_t run = std::min(tau - k, n - t);
        const double* xr = x + t;
        double* Sr = S + k;
        double* yr = y ? y + t : nullptr;
        if (g == 0.0) {
            // The line holds the last tau inputs.
            for (std::size_t i = 0; i < run; ++i) {
                if (yr)
                    yr[i] = xr[i] * Sr[i];
                Sr[i] = xr[i];
            }
        } else if (g == 1.0 || g == -1.0) {
            // The line holds g times the last tau inputs.
            for (std::size_t i = 0; i < run; ++i) {
                if (yr)
                    yr[i] = xr[i] + Sr[i];
                Sr[i] = g * xr[i];
            }
        } else {
            // y[t] = (1 - g) x[t] + g y[t - tau]; the line holds g y.
            std::size_t i = 0;
            if (yr) {
                for (; i + 2 <= run; i += 2) {
                    const Lanes v = cv * loadLanes(xr + i) + loadLanes(Sr + i);
                    storeLanes(yr + i, v);
                    storeLanes(Sr + i, gv * v);
                }
                for (; i < run; ++i) {
                    const double v = c * xr[i] + Sr[i];
                    yr[i] = v;
                    Sr[i] = g * v;
                }
            } else {
                for (; i + 2 <= run; i += 2)
                    storeLanes(Sr + i, gv * (cv * loadLanes(xr + i) + loadLanes(Sr + i)));
                for (; i < run; ++i)
                    Sr[i] = g * (c * xr[i] + Sr[i]);
            }
        }
        t += run;
        k += run;
        if (k == tau)
            k = 0;
    }
    oldest = static_cast<unsigned>(k);
}

// Integrates the squared (or, for the lag product, raw) values v[0..n-1] in
// place by the rule of w and writes the outputs selected by hop.
void integrate(double* v, std::size_t n, double w, int hop, std::size_t nOutputs, double* out,
               std::size_t outStride)
{
    std::size_t span = 1; // values per moving sum
    if (w > 1) {
        span = static_cast<std::size_t>(std::floor(w));
        for (std::size_t k = 0; k + span <= n; ++k) {
            double sum = v[k];
            for (std::size_t i = 1; i < span; ++i)
                sum += v[k + i];
            v[k] = sum;
        }
    } else if (w < 1) {
        for (std::size_t t = 1; t < n; ++t)
            v[t] = w * v[t - 1] + v[t];
    }
    if (hop < 1) {
        out[0] = w < 1 ? v[n - 1] : v[n - span];
        return;
    }
    for (std::size_t p = 0; p < nOutputs; ++p) {
        const std::size_t at = w < 1 ? hop - 1 + p * hop : p * hop;
        out[p * outStride] = v[at];
    }
}

// term[k] = cell[k]^2 / a2 for k in [begin, end), two cells per register
// (the same IEEE operations as one at a time).
void squaresOver(const double* cell, double* term, std::size_t begin, std::size_t end, double a2)
{
    const Lanes d = {a2, a2};
    std::size_t k = begin;
    for (; k + 2 <= end; k += 2) {
        const Lanes v = loadLanes(cell + k);
        storeLanes(term + k, v * v / d);
    }
    for (; k < end; ++k)
        term[k] = cell[k] * cell[k] / a2;
}

} // namespace

Resonators::Resonators(const std::vector<unsigned>& delays_, const std::vector<double>& gains_,
                       const double& integration_, const int& hop_)
    : delays(delays_),
      gains(gains_),
      nResonators(static_cast<unsigned>(delays_.size())),
      maxDelay(delays_.empty() ? 0 : *std::max_element(delays_.begin(), delays_.end())),
      integration(integration_),
      hop(hop_),
      oldestCell(nResonators, 0u)
{
    // Each ring takes exactly its delay's cells, one after the other.
    std::size_t cells = 0;
    lineStart.resize(nResonators);
    for (unsigned r = 0; r < nResonators; ++r) {
        lineStart[r] = cells;
        cells += delays[r];
    }
    state.reserve(cells);
    meterMemory::adviseHugePages(state.data(), cells * sizeof(double));
    state.assign(cells, 0.0);
    METER_CHECK("../lib/meter_noncausal/Resonators.cpp", gains.size() == delays.size());
    // A delay of 0 has no delay line to cycle through.
    METER_CHECK("../lib/meter_noncausal/Resonators.cpp",
                std::find(delays.begin(), delays.end(), 0u) == delays.end());
}

void Resonators::reset()
{
    std::fill(state.begin(), state.end(), 0.0);
    std::fill(oldestCell.begin(), oldestCell.end(), 0u);
    if (keepsTerms)
        for (unsigned r = 0; r < nResonators; ++r)
            updateTerms(r, delays[r]);
}

void Resonators::keepSquaredTerms()
{
    if (keepsTerms)
        return;
    keepsTerms = true;
    terms.assign(state.size(), 0.0);
    for (unsigned r = 0; r < nResonators; ++r)
        updateTerms(r, delays[r]);
}

void Resonators::updateTerms(unsigned r, std::size_t written)
{
    const std::size_t tau = delays[r];
    const std::size_t m = std::min(written, tau);
    const double a2 = gains[r] * gains[r];
    const double* cell = state.data() + lineStart[r];
    double* term = terms.data() + lineStart[r];
    // The m cells before the oldest one, cyclically: at most two runs.
    const std::size_t end = oldestCell[r] == 0 ? tau : oldestCell[r];
    const std::size_t begin = end >= m ? end - m : 0;
    squaresOver(cell, term, begin, end, a2);
    squaresOver(cell, term, tau - (m - (end - begin)), tau, a2);
}

void Resonators::combFilterBank(const double* x, double* state, const std::size_t* lineStart,
                                unsigned* oldest, const double* delays, const double* gains,
                                unsigned nResonators, std::size_t n, double w, int hop,
                                std::size_t nOutputs, double* outputs, double* inputEnergy)
{
    std::vector<double> y(n);
    for (unsigned r = 0; r < nResonators; ++r) {
        const std::size_t tau = static_cast<std::size_t>(delays[r]);
        const double g = gains[r];
        runComb(x, n, state + lineStart[r], tau, oldest[r], g, y.data());
        if (w > 0) {
            if (g != 0.0)
                for (std::size_t t = 0; t < n; ++t)
                    y[t] = y[t] * y[t];
            integrate(y.data(), n, w, hop, nOutputs, outputs + r, nResonators);
        } else {
            for (std::size_t t = 0; t < n; ++t)
                outputs[t * nResonators + r] = y[t];
        }
    }
    if (w > 0 && inputEnergy) {
        for (std::size_t t = 0; t < n; ++t)
            y[t] = x[t] * x[t];
        integrate(y.data(), n, w, hop, nOutputs, inputEnergy, 1);
    }
}

void Resonators::process(const std::vector<double>& x, std::vector<double>& energy,
                         ZEBMathLibrary::Matrix<double>& outputs)
{
    const std::size_t n = x.size();
    const double w = integration;
    METER_CHECK("../lib/meter_noncausal/Resonators.cpp", n != 0);
    std::size_t nOutputs = 1;
    if (hop >= 1) {
        METER_CHECK("../lib/meter_noncausal/Resonators.cpp", n >= static_cast<std::size_t>(hop));
        if (w < 1)
            nOutputs = static_cast<std::size_t>(std::floor((double(n) - hop) / hop + 1));
        else {
            METER_CHECK("../lib/meter_noncausal/Resonators.cpp", n >= w);
            nOutputs = static_cast<std::size_t>(std::floor((double(n) - w) / hop + 1));
        }
    } else if (w >= 1) {
        METER_CHECK("../lib/meter_noncausal/Resonators.cpp", n >= w);
    }

    std::vector<double> delaysAsDouble(delays.begin(), delays.end());
    const std::size_t rows = w > 0 ? nOutputs : n;
    const unsigned cols = nResonators;
    if (cols == 0)
        return;
    if (outputs.nRows() != rows || outputs.nCols() != cols)
        outputs.resize(static_cast<unsigned>(rows), cols, 0.0);
    std::vector<double> inputEnergy(nOutputs);
    combFilterBank(x.data(), state.data(), lineStart.data(), oldestCell.data(),
                   delaysAsDouble.data(), gains.data(), nResonators, n, w, hop, nOutputs,
                   outputs.data(), inputEnergy.data());
    if (w > 0)
        energy = inputEnergy;
}

double Resonators::advance(const double* x, std::size_t n)
{
    advanceRange(x, n, 0, nResonators);
    return inputEnergy(x, n);
}

void Resonators::advanceRange(const double* x, std::size_t n, unsigned first, unsigned count)
{
    METER_CHECK("../lib/meter_noncausal/Resonators.cpp", n != 0 && first + count <= nResonators);
    for (unsigned r = first; r < first + count; ++r) {
        runComb(x, n, state.data() + lineStart[r], delays[r], oldestCell[r], gains[r], nullptr);
        if (keepsTerms)
            updateTerms(r, n);
    }
}

double Resonators::inputEnergy(const double* x, std::size_t n) const
{
    METER_CHECK("../lib/meter_noncausal/Resonators.cpp", n != 0 && hop < 1);
    const double w = integration;
    if (w <= 0)
        return 0.0;
    METER_CHECK("../lib/meter_noncausal/Resonators.cpp", w < 1 || n >= w);
    std::vector<double> v(n);
    for (std::size_t t = 0; t < n; ++t)
        v[t] = x[t] * x[t];
    double energy = 0.0;
    integrate(v.data(), n, w, hop, 1, &energy, 1);
    return energy;
}

void Resonators::copyDelayLine(unsigned r, double* out) const
{
    const double* cells = this->cells(r);
    const unsigned tau = delays[r];
    const unsigned first = oldestCell[r];
    std::copy(cells + first, cells + tau, out);
    std::copy(cells, cells + first, out + (tau - first));
}

void Resonators::getState(ZEBMathLibrary::Matrix<double>& m) const
{
    if (nResonators == 0 || maxDelay == 0)
        return;
    if (m.nRows() != nResonators || m.nCols() != maxDelay)
        m.resize(nResonators, maxDelay, 0.0);
    // The state as one array of nResonators slices of maxDelay values, each
    // slice its delay line oldest first and zeros beyond its delay.
    auto value = [this](std::size_t index) {
        const std::size_t r = index / maxDelay, k = index % maxDelay;
        const unsigned tau = delays[r];
        if (k >= tau)
            return 0.0;
        return state[lineStart[r] + (oldestCell[r] + k) % tau];
    };
    for (unsigned i = 0; i < nResonators; ++i) {
        double* row = m[i];
        for (unsigned c = i; c < maxDelay; ++c)
            row[c] = value(static_cast<std::size_t>(c) * nResonators + i);
    }
}

} // namespace meterTracker
