/*
 * Implements the stateless scoring helpers that the tracker combines: lognormal priors, a
 * nine-multiple Gaussian mixture for period relations, and log and linear transition scores
 * between candidate periods and phases. It also provides peak picking that keeps ties in position
 * order, the two-pattern bar-phase score and back-tracking through per-block Viterbi tables. Each
 * function writes into an output argument and reads no shared state.
 */
#include "lib/meter_noncausal/PeriodPhaseModels.h"

#include <algorithm>
#include <cmath>

namespace meterTracker {

namespace {
const double sqrtTwoPi = 2.5066282746310002;
}

double& lognormalPdf(const double& x, const double& median, const double& spread, double& out)
{
    const double l = std::log(x / median);
    out = std::exp(-(l * l) / (2 * spread * spread)) / (spread * x * sqrtTwoPi);
    return out;
}

void lognormalPdf(const std::vector<double>& x, const double& median, const double& spread,
                  std::vector<double>& out)
{
    out.resize(x.size());
    for (std::size_t i = 0; i < x.size(); ++i)
        lognormalPdf(x[i], median, spread, out[i]);
}

void gaussianMixture(const std::vector<double>& periods, const std::pair<double, double>& base,
                     const double& spread, const std::vector<double>& weights,
                     std::vector<double>& out)
{
    const double tau = base.first;
    // Dividing by this total makes the nine weights sum to one.
    double total = 0.0;
    for (std::size_t k = 0; k < 9; ++k)
        total += weights.at(k);

    out.assign(periods.size(), 0.0);
    for (std::size_t k = 0; k < 9; ++k) {
        const double multiple = static_cast<double>(k + 1);
        for (std::size_t i = 0; i < periods.size(); ++i) {
            // z is the distance from the k-th multiple of tau in units of spread * tau. With tau
            // 0.5, a period of 1.0 lies exactly on multiple 2 (z = 0).
            const double z = (periods[i] - multiple * tau) / (spread * tau);
            out[i] += weights[k] / total * std::exp(-0.5 * z * z) / (spread * sqrtTwoPi);
        }
    }
}

void periodTransitionMatrix(const std::vector<double>& from, const std::vector<double>& to,
                            const double& spread, ZEBMathLibrary::Matrix<double>& out)
{
    const unsigned rows = static_cast<unsigned>(from.size());
    const unsigned cols = static_cast<unsigned>(to.size());
    // The matrix is resized only when its shape differs, so a reused output keeps its storage.
    if (out.nRows() != rows || out.nCols() != cols)
        out.resize(rows, cols, 0.0);
    for (unsigned i = 0; i < rows; ++i) {
        double* row = out[i];
        for (unsigned j = 0; j < cols; ++j) {
            // Going from 0.5 to 0.6 at spread 0.1 gives log10(1.2) ≈ 0.0792, r ≈ 0.792 and a score
            // of ≈ -0.314.
            const double r = std::log10(to[j] / from[i]) / spread;
            row[j] = -0.5 * (r * r);
        }
    }
}

void phaseTransitionMatrix(const std::vector<double>& from, const double& period,
                           const std::vector<double>& to, const double& spread,
                           ZEBMathLibrary::Matrix<double>& out)
{
    const unsigned rows = static_cast<unsigned>(from.size());
    const unsigned cols = static_cast<unsigned>(to.size());
    ZEBMathLibrary::Matrix<double> d(rows, cols);
    for (unsigned i = 0; i < rows; ++i)
        for (unsigned j = 0; j < cols; ++j)
            d[i][j] = std::fmod(std::fabs(to[j] - from[i]) + period / 2, period) - period / 2;
    d /= period;
    out.resize(rows, cols, 0.0);
    for (unsigned i = 0; i < rows; ++i)
        for (unsigned j = 0; j < cols; ++j) {
            const double z = d[i][j] / spread;
            out[i][j] = std::exp(-0.5 * (z * z)) / (spread * sqrtTwoPi);
        }
}

int comparePeaks(const std::pair<double, double>& a, const std::pair<double, double>& b)
{
    if (a.first > b.first)
        return 1;
    if (a.first < b.first)
        return -1;
    return 0;
}

bool findPeaks(const std::vector<double>& x, const unsigned& count, std::vector<unsigned>& indices)
{
    if (count == 0)
        return false;
    const std::size_t n = x.size();
    // Slots that no peak fills keep the value n, which marks them as missing.
    indices.assign(count, static_cast<unsigned>(n));

    std::vector<std::pair<double, double>> peaks; // (-value, position)
    for (std::size_t i = 0; i < n; ++i) {
        // Only strict maxima count: an end point needs to exceed its one neighbour, and a plateau
        // such as [1, 3, 3, 1] yields no peak.
        const bool right = i + 1 >= n || x[i] > x[i + 1];
        const bool left = i == 0 || x[i] > x[i - 1];
        if (right && left)
            peaks.emplace_back(-x[i], static_cast<double>(i));
    }
    if (peaks.empty())
        return false;

    // Strongest first; a stable sort keeps equal peaks in position order, so
    // the choice does not depend on the standard library.
    std::stable_sort(peaks.begin(), peaks.end(),
                     [](const std::pair<double, double>& a, const std::pair<double, double>& b) {
                         return comparePeaks(a, b) < 0;
                     });
    const std::size_t kept = std::min<std::size_t>(count, peaks.size());
    for (std::size_t k = 0; k < kept; ++k)
        indices[k] = static_cast<unsigned>(peaks[k].second);
    return true;
}

int roundHalfUp(double x)
{
    const double f = std::floor(x);
    return static_cast<int>(x - f >= 0.5 ? std::ceil(x) : f);
}

unsigned barPhase(const ZEBMathLibrary::Matrix<double>& m, std::vector<double>& scores)
{
    const unsigned n = m.nRows();
    const unsigned c = m.nCols();
    // These are the rows a quarter, a half and three quarters of the bar ahead: n = 10 gives 3, 5
    // and 8.
    const unsigned q1 = static_cast<unsigned>(roundHalfUp(1 * n * 0.25));
    const unsigned q2 = static_cast<unsigned>(roundHalfUp(2 * n * 0.25));
    const unsigned q3 = static_cast<unsigned>(roundHalfUp(3 * n * 0.25));

    std::vector<double> s(n, 0.0);
    for (unsigned i = 0; i < n; ++i) {
        double sum = 0.0;
        for (unsigned j = 0; j < c; ++j)
            sum += (j + 1) * m[i][j];
        s[i] = sum;
    }
    // e = c(c + 1)/2 is the sum of those weights; with c = 4, e = 10.
    const double e = c * (c + 1) / 2.0;

    scores.resize(n);
    unsigned best = 0;
    for (unsigned i = 0; i < n; ++i) {
        const unsigned i1 = (i + q1) % n, i2 = (i + q2) % n, i3 = (i + q3) % n;
        const double p1 = 2.1 * (1.0 * s[i1] + 1.0 * s[i3] + e * (1.1665 * m[i][0] + 0.4738 * m[i3][0]));
        const double p2 = 3.0314 * s[i2] + 0.8123 * s[i3] + e * (2.1496 * m[i][0] + 0.19 * m[i3][0]);
        scores[i] = p1 > p2 ? p1 : p2;
        // The strict comparison keeps the earliest row on ties.
        if (scores[i] > scores[best])
            best = i;
    }
    return best;
}

void viterbiBacktrack(const BlockScores& scores, const BlockPointers& back, unsigned nStates,
                      int level, std::vector<unsigned>& path)
{
    const std::size_t blocks = scores.size();
    path.resize(blocks);
    if (blocks == 0)
        return;
    const auto& last = scores[blocks - 1];
    unsigned best = 0;
    // Ties in the final scores keep the lowest state.
    for (unsigned i = 1; i < nStates; ++i)
        if (last.at(i).at(level) > last[best][level])
            best = i;
    path[blocks - 1] = best;
    // The post-decrement runs t from blocks - 2 down to 0 without unsigned wrap-around. Each step
    // follows block t's back-pointer for the state chosen at t + 1.
    for (std::size_t t = blocks - 1; t-- > 0;)
        path[t] = back.at(t).at(path[t + 1]).at(level);
}

} // namespace meterTracker
