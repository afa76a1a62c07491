#include <gtest/gtest.h>

#include <cmath>

#include "lib/meter_noncausal/Params.h"
#include "lib/meter_noncausal/PeriodPhaseModels.h"

using namespace meterTracker;

TEST(PeriodPhaseModels, FindPeaksOrdersStrictMaximaStrongestFirst)
{
    struct Case
    {
        std::vector<double> x;
        unsigned count;
        bool found;
        std::vector<unsigned> indices;
    };
    const Case cases[] = {
        {{1, 3, 2, 5, 4}, 3, true, {3, 1, 5}},
        {{2, 2, 2}, 3, false, {3, 3, 3}},
        {{7}, 2, true, {0, 1}},
        {{5, 1, 5, 1}, 2, true, {0, 2}}, // equal peaks keep their position order
        {{1, 2, 3}, 1, true, {2}},       // the last position needs only its left neighbour
    };
    for (const Case& c : cases) {
        std::vector<unsigned> indices;
        EXPECT_EQ(findPeaks(c.x, c.count, indices), c.found);
        EXPECT_EQ(indices, c.indices);
    }
    std::vector<unsigned> untouched = {9};
    EXPECT_FALSE(findPeaks({1, 2}, 0, untouched));
    EXPECT_EQ(untouched, std::vector<unsigned>{9});
}

TEST(PeriodPhaseModels, RoundHalfUpRoundsExactHalvesUpward)
{
    const std::pair<double, int> cases[] = {
        {2.5, 3}, {-2.5, -2}, {4.0, 4}, {689.0625, 689}, {688.5, 689}, {-0.4, 0}, {0.49999, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(roundHalfUp(c.first), c.second) << c.first;
}

TEST(PeriodPhaseModels, BarPhaseScoresBothPatterns)
{
    ZEBMathLibrary::Matrix<double> one(4, 1, 0.0);
    one[0][0] = 1;
    std::vector<double> scores;
    EXPECT_EQ(barPhase(one, scores), 1u);
    const std::vector<double> expectedOne = {2.44965, 3.09498, 3.0314, 2.1};
    ASSERT_EQ(scores.size(), 4u);
    for (unsigned i = 0; i < 4; ++i)
        EXPECT_NEAR(scores[i], expectedOne[i], 1e-12) << i;

    ZEBMathLibrary::Matrix<double> two(4, 2, 0.0);
    two[0][0] = 1;
    EXPECT_EQ(barPhase(two, scores), 0u);
    const std::vector<double> expectedTwo = {7.34895, 5.08494, 3.0314, 2.1};
    for (unsigned i = 0; i < 4; ++i)
        EXPECT_NEAR(scores[i], expectedTwo[i], 1e-12) << i;
}

TEST(PeriodPhaseModels, TransitionScores)
{
    ZEBMathLibrary::Matrix<double> t(1, 1);
    periodTransitionMatrix({0.5, 0.5}, {0.5, 5.0, 1.0}, 0.1, t);
    ASSERT_EQ(t.nRows(), 2u);
    ASSERT_EQ(t.nCols(), 3u);
    EXPECT_EQ(t[1][0], 0.0);
    EXPECT_NEAR(t[0][1], -50.0, 1e-12);
    EXPECT_NEAR(t[0][2], -4.53, 0.005); // a doubling: -0.5 (log10 2 / 0.1)^2

    // Times a whole period apart are equal; half a period apart gives -1/2.
    phaseTransitionMatrix({1.0}, 0.5, {1.5, 1.25}, 0.1, t);
    const double peak = 1 / (0.1 * 2.5066282746310002);
    EXPECT_NEAR(t[0][0], peak, 1e-12);
    EXPECT_NEAR(t[0][1], peak * std::exp(-0.5 * 25.0), 1e-15);
}

TEST(PeriodPhaseModels, PriorsAndRelationMixture)
{
    double out = 0;
    lognormalPdf(0.55, 0.55, 0.28, out);
    EXPECT_DOUBLE_EQ(out, 1 / (0.28 * 0.55 * 2.5066282746310002));

    const Params p(44100);
    std::vector<double> mixture;
    gaussianMixture({1.0, 0.75}, {0.5, 1.0}, 0.3, p.relationWeights, mixture);
    double total = 0;
    for (double w : p.relationWeights)
        total += w;
    // At exactly twice the base period the multiple-2 term is at its peak;
    // the neighbouring terms add far less than it.
    const double second = 1.0 / total / (0.3 * 2.5066282746310002);
    ASSERT_EQ(mixture.size(), 2u);
    EXPECT_GT(mixture[0], second);
    EXPECT_LT(mixture[0], 1.2 * second);
    EXPECT_LT(mixture[1], mixture[0]);
    gaussianMixture({}, {0.5, 1.0}, 0.3, p.relationWeights, mixture);
    EXPECT_TRUE(mixture.empty());
}

TEST(PeriodPhaseModels, ViterbiBacktrackFollowsPointersNotGreedyChoices)
{
    // Three blocks, two states. The best state of the last block is 1; its
    // predecessors are 0 in block 1 and 1 in block 0, although state 0 of
    // block 0 scored higher on its own.
    BlockScores scores = {{{5.0}, {1.0}}, {{2.0}, {3.0}}, {{0.5}, {9.0}}};
    BlockPointers back = {{{1}, {1}}, {{1}, {0}}};
    std::vector<unsigned> path;
    viterbiBacktrack(scores, back, 2, 0, path);
    EXPECT_EQ(path, (std::vector<unsigned>{1, 0, 1}));

    BlockScores single = {{{4.0}, {4.0}, {1.0}}};
    viterbiBacktrack(single, {}, 3, 0, path);
    EXPECT_EQ(path, std::vector<unsigned>{0}); // the first of equal maxima
}
