/*
 * Tests the FFT, the IIR filter routines, the accent low-pass design and kron against hand-worked
 * or brute-force answers. Complex data is passed as interleaved real and imaginary doubles, so a
 * vector of 2n doubles holds n values. FFT results are compared with a direct DFT for every
 * power-of-two length up to 1024 in both directions. The filter tests show that filter adds onto
 * what y already holds, and that filterWithState with a six-value state carried between calls
 * gives the same output as one filterZeroed call over the whole input, however it is split.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "lib/meter_noncausal/fft_and_filter.h"
#include "lib/meter_noncausal/onsets.h"

namespace {

// A fixed mix of a sine and a cosine whose frequency and phase depend on seed, so every run and
// every failure sees the same input.
std::vector<double> testSignal(std::size_t n, unsigned seed)
{
    std::vector<double> x(n);
    for (std::size_t i = 0; i < n; ++i)
        x[i] = std::sin(0.37 * (i + 1) * seed) + 0.25 * std::cos(1.3 * i + seed);
    return x;
}

// sign is the sign of the exponent; reducing j * k modulo n keeps every angle below 2π, so large
// products do not cost precision in cos and sin.
std::vector<double> naiveDft(const std::vector<double>& data, int sign)
{
    const std::size_t n = data.size() / 2;
    std::vector<double> out(2 * n, 0.0);
    for (std::size_t k = 0; k < n; ++k)
        for (std::size_t j = 0; j < n; ++j) {
            const double angle = sign * 2 * M_PI * static_cast<double>((j * k) % n) / n;
            out[2 * k] += data[2 * j] * std::cos(angle) - data[2 * j + 1] * std::sin(angle);
            out[2 * k + 1] += data[2 * j] * std::sin(angle) + data[2 * j + 1] * std::cos(angle);
        }
    return out;
}

// The accent low-pass at 44.1 kHz (normalised cutoff 0.1161).
void accentLowpass(std::vector<double>& b, std::vector<double>& a)
{
    // The same cutoff as the first case of AccentLowpassImpulseResponsePeaks, whose impulse
    // response peaks at sample 12.
    Onsets::lowpassCoefficients(b, a, 0.116099773);
}

} // namespace

TEST(Fft, MatchesNaiveDftForEveryPowerOfTwo)
{
    // Eleven lengths, 1, 2, 4 up to 1024 complex values, including the trivial length 1.
    for (std::size_t n = 1; n <= 1024; n *= 2) {
        SCOPED_TRACE(n);
        const std::vector<double> input = testSignal(2 * n, 3);
        for (short sign : {-1, 1}) {
            std::vector<double> data = input;
            fft(data, sign);
            const std::vector<double> expected = naiveDft(input, sign);
            // Rounding grows with log2(n) butterflies over values of size ~n;
            // the recurrence twiddles add about 1e-15 per stage.
            const double tolerance = 1e-12 * n;
            for (std::size_t i = 0; i < data.size(); ++i)
                ASSERT_NEAR(data[i], expected[i], tolerance) << "index " << i << " sign " << sign;
        }
    }
}

TEST(Fft, ImpulseGivesOnesAndRoundTripScalesByLength)
{
    // A single complex value is its own transform, so it must come back bit for bit.
    std::vector<double> single = {0.75, -0.5};
    fft(single, -1);
    EXPECT_EQ(single, (std::vector<double>{0.75, -0.5}));

    std::vector<double> impulse(2 * 64, 0.0);
    // A unit impulse transforms to all ones with zero imaginary parts.
    impulse[0] = 1.0;
    fft(impulse, -1);
    for (std::size_t k = 0; k < 64; ++k) {
        EXPECT_DOUBLE_EQ(impulse[2 * k], 1.0);
        EXPECT_DOUBLE_EQ(impulse[2 * k + 1], 0.0);
    }

    const std::vector<double> input = testSignal(2 * 256, 5);
    std::vector<double> data = input;
    // A forward then an inverse transform gives the input times the length, 256, so the inverse is
    // not normalised.
    fft(data, -1);
    fft(data, 1);
    for (std::size_t i = 0; i < data.size(); ++i)
        ASSERT_NEAR(data[i], 256 * input[i], 1e-10);
}

TEST(Fft, LengthThatIsNotAPowerOfTwoThrows)
{
    // Counts of doubles, not complex values: an empty vector, an odd count, three values and
    // twelve values all throw.
    for (std::size_t doubles : {0u, 3u, 6u, 24u}) {
        std::vector<double> data(doubles, 1.0);
        EXPECT_THROW(fft(data, -1), std::logic_error) << doubles;
    }
}

TEST(Filter, AddsOntoPresetOutputAndChecksSizes)
{
    const std::vector<double> b = {0.5, 0.25}, a = {1, -0.5};
    const std::vector<double> x = {1, 0, 0};
    std::vector<double> y = {10, 10, 10};
    filter(b, a, x, y);
    // y[0] = 10 + 0.5; y[1] = 10 + 0.25 + 0.5 * y[0]; y[2] = 10 + 0.5 * y[1].
    EXPECT_DOUBLE_EQ(y[0], 10.5);
    EXPECT_DOUBLE_EQ(y[1], 10 + 0.25 + 0.5 * 10.5);
    EXPECT_DOUBLE_EQ(y[2], 10 + 0.5 * y[1]);

    // An output shorter than the input, and an empty input, both throw.
    std::vector<double> shortY(2);
    EXPECT_THROW(filter(b, a, x, shortY), std::logic_error);
    std::vector<double> none;
    EXPECT_THROW(filter(b, a, none, none), std::logic_error);
}

TEST(Filter, StateCarriedAcrossAnySplitEqualsOneCall)
{
    std::vector<double> b, a;
    accentLowpass(b, a);
    const std::vector<double> x = testSignal(9, 7);
    std::vector<double> whole(x.size());
    filterZeroed(b, a, x, whole);

    std::vector<double> zeroState(6, 0.0), fromZero(x.size());
    // A zero initial state must match filterZeroed exactly, so this compares with EXPECT_EQ and
    // not within a tolerance.
    filterWithState(b, a, x, fromZero, zeroState);
    EXPECT_EQ(fromZero, whole);

    // Blocks shorter than the six-value state are covered by the 1 and 3 splits.
    for (std::size_t split : {1u, 3u, 6u, 7u}) {
        SCOPED_TRACE(split);
        std::vector<double> state(6, 0.0);
        std::vector<double> head(x.begin(), x.begin() + split), tail(x.begin() + split, x.end());
        std::vector<double> y1(head.size()), y2(tail.size());
        filterWithState(b, a, head, y1, state);
        filterWithState(b, a, tail, y2, state);
        y1.insert(y1.end(), y2.begin(), y2.end());
        for (std::size_t i = 0; i < x.size(); ++i)
            EXPECT_NEAR(y1[i], whole[i], 1e-15) << i;
    }

    // Three blocks, the middle one a single value.
    std::vector<double> state(6, 0.0), out;
    // The half-open ranges 0 to 4, 4 to 5 and 5 to 9 together cover all nine samples.
    for (auto range : {std::make_pair(0, 4), std::make_pair(4, 5), std::make_pair(5, 9)}) {
        std::vector<double> part(x.begin() + range.first, x.begin() + range.second), y(part.size());
        filterWithState(b, a, part, y, state);
        out.insert(out.end(), y.begin(), y.end());
    }
    for (std::size_t i = 0; i < x.size(); ++i)
        EXPECT_NEAR(out[i], whole[i], 1e-15) << i;
}

TEST(Filter, AccentLowpassImpulseResponsePeaks)
{
    struct Case
    {
        double cutoff;
        unsigned peak;
    };
    // The higher cutoff peaks earlier: sample 9 against 12 over a 199-sample impulse response.
    for (const Case& c : {Case{0.116099773, 12}, Case{0.16, 9}}) {
        std::vector<double> b, a;
        Onsets::lowpassCoefficients(b, a, c.cutoff);
        EXPECT_EQ(Onsets::filterDelay(b, a, 199), c.peak) << c.cutoff;
    }
}

TEST(Kron, BuildsBlockProduct)
{
    ZEBMathLibrary::Matrix<double> A(1, 2), B(2, 1), K(1, 1);
    A[0][0] = 1;
    A[0][1] = 2;
    B[0][0] = 3;
    B[1][0] = 4;
    // K starts as 1x1 and becomes (1*2)x(2*1); column j holds A[0][j] times B, so column 0 is {3,
    // 4} and column 1 is {6, 8}.
    kron(A, B, K);
    ASSERT_EQ(K.nRows(), 2u);
    ASSERT_EQ(K.nCols(), 2u);
    EXPECT_EQ(K[0][0], 3);
    EXPECT_EQ(K[1][0], 4);
    EXPECT_EQ(K[0][1], 6);
    EXPECT_EQ(K[1][1], 8);
}
