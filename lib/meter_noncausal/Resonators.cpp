#include "lib/meter_noncausal/Resonators.h"

#include <algorithm>
#include <cmath>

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

// Brings cell `shift` of the delay line S to the front (oldest first).
void rotateToFront(double* S, std::size_t tau, std::size_t shift, std::vector<double>& scratch)
{
    if (shift == 0)
        return;
    scratch.assign(S, S + shift);
    std::copy(S + shift, S + tau, S);
    std::copy(scratch.begin(), scratch.end(), S + (tau - shift));
}

// Advances one delay line S of length tau over the n inputs x; y (may be
// null) receives the filter output. Afterwards S holds its values oldest
// first. The three kinds of resonator follow the gain: 0 is the lag product
// x(t) x(t - tau), +-1 the feed-forward comb x(t) + g x(t - tau), anything
// else the recursive comb.
void runComb(const double* x, std::size_t n, double* S, std::size_t tau, double g, double* y,
             std::vector<double>& scratch)
{
    if (g == 0.0) {
        // S holds the last tau inputs.
        for (std::size_t t = 0, k = 0; t < n; ++t) {
            if (y)
                y[t] = x[t] * S[k];
            S[k] = x[t];
            if (++k == tau)
                k = 0;
        }
    } else if (g == 1.0 || g == -1.0) {
        // S holds g times the last tau inputs.
        for (std::size_t t = 0, k = 0; t < n; ++t) {
            if (y)
                y[t] = x[t] + S[k];
            S[k] = g * x[t];
            if (++k == tau)
                k = 0;
        }
    } else {
        const double c = 1 - g;
        // y[t] = c x[t] + S[t mod tau]; S[t mod tau] = g y[t]. Runs of up to
        // tau frames touch distinct delay-line cells, so each run is a plain
        // element-wise loop.
        const Lanes cv = {c, c}, gv = {g, g};
        for (std::size_t t = 0; t < n;) {
            const std::size_t run = std::min(tau, n - t);
            const double* xr = x + t;
            std::size_t i = 0;
            if (y) {
                double* yr = y + t;
                for (; i + 2 <= run; i += 2) {
                    const Lanes v = cv * loadLanes(xr + i) + loadLanes(S + i);
                    storeLanes(yr + i, v);
                    storeLanes(S + i, gv * v);
                }
                for (; i < run; ++i) {
                    const double v = c * xr[i] + S[i];
                    yr[i] = v;
                    S[i] = g * v;
                }
            } else {
                for (; i + 2 <= run; i += 2)
                    storeLanes(S + i, gv * (cv * loadLanes(xr + i) + loadLanes(S + i)));
                for (; i < run; ++i)
                    S[i] = g * (c * xr[i] + S[i]);
            }
            t += run;
        }
    }
    // Cell n mod tau holds the oldest value.
    rotateToFront(S, tau, n % tau, scratch);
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

} // namespace

Resonators::Resonators(const std::vector<unsigned>& delays_, const std::vector<double>& gains_,
                       const double& integration_, const int& hop_)
    : delays(delays_),
      gains(gains_),
      nResonators(static_cast<unsigned>(delays_.size())),
      maxDelay(delays_.empty() ? 0 : *std::max_element(delays_.begin(), delays_.end())),
      integration(integration_),
      hop(hop_),
      state(static_cast<std::size_t>(nResonators) * maxDelay, 0.0)
{
    METER_CHECK("../lib/meter_noncausal/Resonators.cpp", gains.size() == delays.size());
    // A delay of 0 has no delay line to cycle through.
    METER_CHECK("../lib/meter_noncausal/Resonators.cpp",
                std::find(delays.begin(), delays.end(), 0u) == delays.end());
}

void Resonators::reset()
{
    std::fill(state.begin(), state.end(), 0.0);
}

void Resonators::combFilterBank(const double* x, double* state, const double* delays,
                                const double* gains, unsigned nResonators, unsigned maxDelay,
                                std::size_t n, double w, int hop, std::size_t nOutputs,
                                double* outputs, double* inputEnergy)
{
    std::vector<double> y(n), scratch;
    for (unsigned r = 0; r < nResonators; ++r) {
        const std::size_t tau = static_cast<std::size_t>(delays[r]);
        const double g = gains[r];
        runComb(x, n, state + static_cast<std::size_t>(r) * maxDelay, tau, g, y.data(), scratch);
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
    combFilterBank(x.data(), state.data(), delaysAsDouble.data(), gains.data(), nResonators,
                   maxDelay, n, w, hop, nOutputs, outputs.data(), inputEnergy.data());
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
    for (unsigned r = first; r < first + count; ++r)
        runComb(x, n, state.data() + static_cast<std::size_t>(r) * maxDelay, delays[r], gains[r],
                nullptr, scratch);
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

void Resonators::getState(ZEBMathLibrary::Matrix<double>& m) const
{
    if (nResonators == 0 || maxDelay == 0)
        return;
    if (m.nRows() != nResonators || m.nCols() != maxDelay)
        m.resize(nResonators, maxDelay, 0.0);
    for (unsigned i = 0; i < nResonators; ++i) {
        double* row = m[i];
        for (unsigned c = i; c < maxDelay; ++c)
            row[c] = state[static_cast<std::size_t>(c) * nResonators + i];
    }
}

} // namespace meterTracker
