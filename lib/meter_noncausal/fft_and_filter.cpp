#include "lib/meter_noncausal/fft_and_filter.h"

#include <algorithm>
#include <cmath>
#include <utility>

#define FILTER_CHECK(...) METER_CHECK("../lib/meter_noncausal/fft_and_filter.cpp", __VA_ARGS__)

namespace {

// One complex value (real, imaginary) in an SSE2 register on x86-64. Lane
// arithmetic is plain IEEE multiply and add, so the butterflies below give
// exactly the values of their scalar form.
typedef double Pair __attribute__((vector_size(16)));

inline Pair loadPair(const double* p)
{
    Pair v;
    __builtin_memcpy(&v, p, sizeof v);
    return v;
}

inline void storePair(double* p, Pair v)
{
    __builtin_memcpy(p, &v, sizeof v);
}

} // namespace

void fft(std::vector<double>& data, const short& sign)
{
    const std::size_t n2 = data.size(); // 2n doubles
    const std::size_t n = n2 / 2;
    FILTER_CHECK(n2 % 2 == 0 && n != 0 && ( n & ( n - 1 ) ) == 0);

    // The recurrence below counts positions from 1; d[p] is data[p - 1].
    double* d = data.data();
    auto at = [d](std::size_t p) -> double& { return d[p - 1]; };

    // Bit-reversed reordering of the complex values.
    std::size_t j = 1;
    for (std::size_t i = 1; i < n2; i += 2) {
        if (j > i) {
            std::swap(at(j), at(i));
            std::swap(at(j + 1), at(i + 1));
        }
        std::size_t m = n;
        while (m >= 2 && j > m) {
            j -= m;
            m /= 2;
        }
        j += m;
    }

    // Danielson-Lanczos butterflies; twiddles advance by a trigonometric
    // recurrence with one pair of sines per stage.
    std::size_t mmax = 2;
    while (n2 > mmax) {
        const std::size_t step = 2 * mmax;
        const double theta = sign * 6.28318530717959 / mmax;
        const double s = std::sin(0.5 * theta);
        const double wpr = -2.0 * s * s;
        const double wpi = std::sin(theta);
        double wr = 1.0;
        double wi = 0.0;
        for (std::size_t m = 1; m < mmax; m += 2) {
            // tr = wr d[k] - wi d[k+1] and ti = wr d[k+1] + wi d[k], written as
            // (wr, wr) * (d[k], d[k+1]) + (-wi, wi) * (d[k+1], d[k]): adding
            // the negated product is the same subtraction.
            const Pair w = {wr, wr};
            const Pair v = {-wi, wi};
            for (std::size_t i = m; i <= n2; i += step) {
                double* lower = &at(i);
                double* upper = &at(i + mmax);
                const Pair x = loadPair(upper);
                const Pair swapped = {x[1], x[0]};
                const Pair t = w * x + v * swapped;
                const Pair u = loadPair(lower);
                storePair(upper, u - t);
                storePair(lower, u + t);
            }
            const double t = wr;
            wr = wr * wpr - wi * wpi + wr;
            wi = wi * wpr + t * wpi + wi;
        }
        mmax = step;
    }
}

void filter(const std::vector<double>& b, const std::vector<double>& a,
            const std::vector<double>& x, std::vector<double>& y)
{
    const std::size_t x_size = x.size();
    FILTER_CHECK(x_size == y.size());
    FILTER_CHECK(x_size != 0);
    FILTER_CHECK(b.size() != 0);
    const std::size_t nb = b.size();
    const std::size_t na = a.size();

    y[0] = y[0] + b[0] * x[0];
    for (std::size_t i = 1; i < x_size; ++i) {
        double acc = y[i];
        const std::size_t jb = std::min(i, nb - 1);
        for (std::size_t j = 0; j <= jb; ++j)
            acc = acc + b[j] * x[i - j];
        if (na >= 2) {
            const std::size_t ja = std::min(i, na - 1);
            for (std::size_t j = 1; j <= ja; ++j)
                acc = acc - a[j] * y[i - j];
        }
        y[i] = acc;
    }
}

void filterZeroed(const std::vector<double>& b, const std::vector<double>& a,
                  const std::vector<double>& x, std::vector<double>& y)
{
    std::fill(y.begin(), y.end(), 0.0);
    filter(b, a, x, y);
}

void filterWithState(const std::vector<double>& b, const std::vector<double>& a,
                     const std::vector<double>& x, std::vector<double>& y,
                     std::vector<double>& state)
{
    const std::size_t x_size = x.size();
    FILTER_CHECK(x_size == y.size());
    const std::size_t m = state.size();
    const std::size_t n = x_size;

    for (std::size_t i = 0; i < n; ++i)
        y[i] = i < m ? state[i] : 0.0;
    filter(b, a, x, y);

    // New state: what inputs and outputs of this block still owe to the
    // first m outputs of the next one. When the block is shorter than the
    // state, the old state's tail carries over as well.
    for (std::size_t i = 0; i < m; ++i) {
        if (i >= n)
            state[i - n] += state[i];
        double acc = 0.0;
        for (std::size_t k = 0; i + 1 + k < b.size() && k <= n - 1; ++k)
            acc = acc + b[i + 1 + k] * x[n - 1 - k];
        for (std::size_t k = 0; i + 1 + k < a.size() && k <= n - 1; ++k)
            acc = acc - a[i + 1 + k] * y[n - 1 - k];
        state[i] = acc;
    }
}

void kron(const ZEBMathLibrary::Matrix<double>& A, const ZEBMathLibrary::Matrix<double>& B,
          ZEBMathLibrary::Matrix<double>& K)
{
    const unsigned rA = A.nRows(), cA = A.nCols();
    const unsigned rB = B.nRows(), cB = B.nCols();
    if (K.nRows() != rA * rB || K.nCols() != cA * cB)
        K.resize(rA * rB, cA * cB, 0.0);
    for (unsigned i = 0; i < rA; ++i)
        for (unsigned j = 0; j < cA; ++j)
            for (unsigned k = 0; k < rB; ++k)
                for (unsigned l = 0; l < cB; ++l)
                    K[i * rB + k][j * cB + l] = A[i][j] * B[k][l];
}
