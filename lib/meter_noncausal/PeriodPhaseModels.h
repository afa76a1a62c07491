// Stateless models of the meter tracker: period priors, the period-relation
// mixture, transition scores between analysis blocks, peak picking, the
// bar-phase patterns and Viterbi back-tracking.
//
// Callers guarantee positive periods and medians, non-empty candidate lists
// and nine mixture weights.
#pragma once

#include <utility>
#include <vector>

#include "lib/meter_noncausal/Matrix"

namespace meterTracker {

// Lognormal density with the given median and spread (standard deviation of
// the logarithm); writes it into out and returns out.
double& lognormalPdf(const double& x, const double& median, const double& spread, double& out);
void lognormalPdf(const std::vector<double>& x, const double& median, const double& spread,
                  std::vector<double>& out);

// Density, in units of periods[i] / base period, of a mixture of nine
// Gaussians at the ratios 1..9 with the given relative spread and weights.
void gaussianMixture(const std::vector<double>& periods, const std::pair<double, double>& base,
                     const double& spread, const std::vector<double>& weights,
                     std::vector<double>& out);

// Log-score -0.5 * (log10(to[j] / from[i]) / spread)^2.
void periodTransitionMatrix(const std::vector<double>& from, const std::vector<double>& to,
                            const double& spread, ZEBMathLibrary::Matrix<double>& out);

// Gaussian, in periods, of the circular distance between the phase times.
void phaseTransitionMatrix(const std::vector<double>& from, const double& period,
                           const std::vector<double>& to, const double& spread,
                           ZEBMathLibrary::Matrix<double>& out);

// The positions of the count strongest strict local maxima of x, strongest
// first; missing ones are x.size(). Equal maxima keep their position order.
bool findPeaks(const std::vector<double>& x, const unsigned& count, std::vector<unsigned>& indices);

// Orders peak records by their first value: 1, -1 or 0.
int comparePeaks(const std::pair<double, double>& a, const std::pair<double, double>& b);

// Rounds exact halves upward: 2.5 -> 3, -2.5 -> -2.
int roundHalfUp(double x);

// Best bar phase of m (one row per position within a bar period, one column
// per accent channel, lowest channel first); scores gets one value per row.
unsigned barPhase(const ZEBMathLibrary::Matrix<double>& m, std::vector<double>& scores);

// Nested per-block tables: [block][state][pulse level].
using BlockScores = std::vector<std::vector<std::vector<double>>>;
using BlockPointers = std::vector<std::vector<std::vector<unsigned>>>;

// Best final state of level, then the back-pointers down to block 0.
void viterbiBacktrack(const BlockScores& scores, const BlockPointers& back, unsigned nStates,
                      int level, std::vector<unsigned>& path);

} // namespace meterTracker
