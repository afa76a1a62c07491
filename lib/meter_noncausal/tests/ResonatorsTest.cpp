/*
 * Tests a bank of delay-line resonators built from delays, gains, an integration parameter w and a
 * hop. process runs a block through every line and returns input energies plus a matrix of outputs
 * with one row per output frame and one column per resonator; the line contents carry over between
 * calls. The tests check impulse energies, that any split of the input gives the same state,
 * reset, the layout of getState, the gain extremes with raw outputs, output counts against hop and
 * w, and that kept squared terms stay in step with the cells.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "lib/meter_noncausal/Resonators.h"

using meterTracker::Resonators;
using ZEBMathLibrary::Matrix;

namespace {

std::vector<double> signal(std::size_t n)
{
    std::vector<double> x(n);
    for (std::size_t i = 0; i < n; ++i)
        x[i] = std::sin(0.9 * i) + (i % 7 == 0 ? 1.0 : 0.0);
    return x;
}

Matrix<double> stateOf(const Resonators& bank)
{
    Matrix<double> m(1, 1);
    // getState resizes the 1x1 matrix to the bank's state.
    bank.getState(m);
    return m;
}

} // namespace

TEST(Resonators, LeakyEnergiesOfAnImpulse)
{
    // w = 0.5 gives leaky integration, and hop 0 gives a single output row per block.
    Resonators bank({1, 2, 3}, {0.5, 0.5, 0.5}, 0.5, 0);
    std::vector<double> energy;
    Matrix<double> outputs(1, 1);
    bank.process({1, 0, 0, 0}, energy, outputs);
    // Delay 1: y = 1/2, 1/4, 1/8, 1/16; leaky sums of squares end at 15/256.
    ASSERT_EQ(outputs.nRows(), 1u);
    ASSERT_EQ(outputs.nCols(), 3u);
    EXPECT_DOUBLE_EQ(outputs[0][0], 15.0 / 256);
    ASSERT_EQ(energy.size(), 1u);
    // The leaky sum of squared inputs is 1, 0.5, 0.25 and then 0.125.
    EXPECT_DOUBLE_EQ(energy[0], 1.0 / 8);
}

TEST(Resonators, AnySplitOfTheInputGivesTheSameState)
{
    const std::vector<unsigned> delays = {1, 2, 3, 5, 8, 13};
    const std::vector<double> gains = {0.9, 0.8, 0.7, 0.6, 0.5, 0.95};
    const std::vector<double> x = signal(40);
    Resonators whole(delays, gains, 0.9, 0);
    std::vector<double> energy;
    Matrix<double> outputs(1, 1);
    whole.process(x, energy, outputs);
    const Matrix<double> expected = stateOf(whole);

    // Blocks shorter and longer than the delays, including single frames.
    const std::vector<std::vector<std::size_t>> splits = {
        {1, 39}, {4, 2, 34}, {1, 1, 1, 1, 36}, {20, 20}, {13, 14, 13}, {7, 1, 9, 23}};
    for (const auto& split : splits) {
        Resonators bank(delays, gains, 0.9, 0);
        std::size_t at = 0;
        for (std::size_t n : split) {
            bank.process(std::vector<double>(x.begin() + at, x.begin() + at + n), energy, outputs);
            at += n;
        }
        // Each split must leave exactly the state of one 40-frame block.
        EXPECT_TRUE(stateOf(bank) == expected) << split.size() << " blocks from " << split[0];
    }

    Resonators fast(delays, gains, 0.9, 0);
    fast.advance(x.data(), 17);
    // energy still holds the last process call of the loop, whose block x[17..40) came from the
    // split 7, 1, 9, 23; advance over the same block returns the same energy.
    EXPECT_EQ(fast.advance(x.data() + 17, 23), energy[0]); // the last block's input energy
    EXPECT_TRUE(stateOf(fast) == expected);
}

TEST(Resonators, ResetBehavesLikeANewBank)
{
    const std::vector<double> x = signal(12);
    Resonators used({2, 4}, {0.5, 0.25}, 0.5, 0), fresh({2, 4}, {0.5, 0.25}, 0.5, 0);
    std::vector<double> e1, e2;
    Matrix<double> o1(1, 1), o2(1, 1);
    used.process(x, e1, o1);
    // The second pass must match a fresh bank in outputs, energies and state.
    used.reset();
    used.process(x, e1, o1);
    fresh.process(x, e2, o2);
    EXPECT_TRUE(o1 == o2);
    EXPECT_EQ(e1, e2);
    EXPECT_TRUE(stateOf(used) == stateOf(fresh));
}

TEST(Resonators, GetStateWritesColumnsOldestFirstAndLeavesTheLowerTriangle)
{
    Resonators bank({1, 2, 3}, {0.5, 0.5, 0.5}, 0.5, 0);
    std::vector<double> energy;
    Matrix<double> outputs(1, 1);
    bank.process({1, 2, 3, 4}, energy, outputs);
    // Prefilled with -7 so that any cell getState does not write stays visible.
    Matrix<double> m(3, 3, -7.0);
    bank.getState(m);
    // Delay 3 holds 0.5 y(t) for its last three outputs, oldest first:
    // y(t) = 0.5 x(t) + 0.5 y(t - 3), so y = 0.5, 1, 1.5, 2 + 0.25.
    EXPECT_DOUBLE_EQ(m[0][2], 0.5 * (0.5 * 2));
    EXPECT_DOUBLE_EQ(m[1][2], 0.5 * (0.5 * 3));
    EXPECT_DOUBLE_EQ(m[2][2], 0.5 * (0.5 * 4 + 0.5 * (0.5 * 1)));
    // Only column r up to row delay-1 is written, so the cells below the diagonal keep -7.
    EXPECT_EQ(m[1][0], -7.0);
    EXPECT_EQ(m[2][0], -7.0);
    EXPECT_EQ(m[2][1], -7.0);

    // A single delay reads as one row.
    Resonators single({3}, {0.5}, 0.5, 0);
    single.process({1, 2, 3, 4}, energy, outputs);
    Matrix<double> row(1, 1);
    single.getState(row);
    ASSERT_EQ(row.nRows(), 1u);
    ASSERT_EQ(row.nCols(), 3u);
    EXPECT_DOUBLE_EQ(row[0][0], m[0][2]);
    EXPECT_DOUBLE_EQ(row[0][2], m[2][2]);
}

TEST(Resonators, GainZeroAndOneAreLagProductAndFeedForwardComb)
{
    const std::vector<double> x = {1, 2, 3, 4, 5};
    std::vector<double> energy;
    Matrix<double> outputs(1, 1);
    Resonators bank({2, 2, 2}, {0.0, 1.0, -1.0}, 0.0, 0); // w <= 0: raw outputs
    bank.process(x, energy, outputs);
    ASSERT_EQ(outputs.nRows(), 5u);
    const double lag[] = {0, 0, 3, 8, 15};       // x[t] x[t-2]
    const double sum[] = {1, 2, 4, 6, 8};        // x[t] + x[t-2]
    const double difference[] = {1, 2, 2, 2, 2}; // x[t] - x[t-2]
    for (unsigned t = 0; t < 5; ++t) {
        EXPECT_EQ(outputs[t][0], lag[t]) << t;
        EXPECT_EQ(outputs[t][1], sum[t]) << t;
        EXPECT_EQ(outputs[t][2], difference[t]) << t;
    }
    // The lines carry over: the next block sees x[3], x[4] as its past.
    bank.process({1}, energy, outputs);
    // With past values x[3] = 4 and x[4] = 5, input 1 gives a product of 4, a sum of 5 and a
    // difference of -3.
    EXPECT_EQ(outputs[0][0], 4.0);
    EXPECT_EQ(outputs[0][1], 5.0);
    EXPECT_EQ(outputs[0][2], -3.0);
}

TEST(Resonators, OutputCountsFollowHopAndIntegration)
{
    struct Case
    {
        double w;
        int hop;
        std::size_t rows;
    };
    // 10 frames: hop 3 with leaky integration gives floor((10-3)/3 + 1) = 3
    // outputs; a moving sum of 4 gives floor((10-4)/3 + 1) = 3; w = 1 gives
    // floor((10-1)/2 + 1) = 5 with hop 2.
    const Case cases[] = {{0.5, 3, 3}, {4.0, 3, 3}, {1.0, 2, 5}, {0.5, 0, 1}, {4.0, 0, 1}};
    for (const Case& c : cases) {
        Resonators bank({1, 2}, {0.5, 0.5}, c.w, c.hop);
        std::vector<double> energy;
        Matrix<double> outputs(1, 1);
        bank.process(signal(10), energy, outputs);
        EXPECT_EQ(outputs.nRows(), c.rows) << c.w << " " << c.hop;
        EXPECT_EQ(energy.size(), c.rows);
    }
    // Moving sum of 4 squared inputs at positions 0, 3, 6.
    Resonators bank({1}, {0.5}, 4.0, 3);
    std::vector<double> energy;
    Matrix<double> outputs(1, 1);
    bank.process({1, 1, 1, 1, 2, 2, 2, 2, 0, 0}, energy, outputs);
    // The windows start at 0, 3 and 6: 1+1+1+1 = 4, 1+4+4+4 = 13 and 4+4+0+0 = 8.
    EXPECT_EQ(energy, (std::vector<double>{4, 13, 8}));
}

TEST(Resonators, KeptSquaredTermsAreThoseOfTheDelayLinesBitForBit)
{
    // Blocks shorter and longer than the delays, so that runs wrap at every
    // offset; a reset in between.
    const std::vector<unsigned> delays = {1, 2, 5, 7, 16, 31};
    const std::vector<double> gains = {0.9, 0.7, 0.55, 0.99, 0.8, 0.6};
    Resonators bank(delays, gains, 0.5, 0);
    // From here on each squared term must equal its cell squared and divided by the squared gain.
    bank.keepSquaredTerms();
    std::vector<double> x(200);
    for (std::size_t i = 0; i < x.size(); ++i)
        x[i] = std::sin(0.37 * i) + 0.1 * (i % 7);
    auto check = [&](const char* when) {
        for (unsigned r = 0; r < delays.size(); ++r) {
            const double a2 = gains[r] * gains[r];
            for (unsigned k = 0; k < delays[r]; ++k) {
                const double v = bank.cells(r)[k];
                EXPECT_EQ(bank.squaredTerms(r)[k], v * v / a2) << when << " r " << r << " cell " << k;
            }
        }
    };
    check("fresh");
    std::size_t at = 0;
    for (std::size_t n : {1u, 3u, 6u, 17u, 40u, 2u, 33u}) {
        // Advances every resonator, 0 to the last, with blocks from 1 to 40 frames.
        bank.advanceRange(x.data() + at, n, 0, static_cast<unsigned>(delays.size()));
        at += n;
        check("advanced");
    }
    // Reset must keep the squared terms in step with the cleared cells.
    bank.reset();
    check("reset");
}
