/*
 * Checks that Params derives its frame geometry and resonator tables from the sampling rate, and
 * that a later rate change rederives only those. Model constants set by a caller are kept.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "lib/meter_noncausal/Params.h"

using meterTracker::Params;

TEST(Params, GeometryFollowsTheSampleRate)
{
    struct Case
    {
        unsigned fs, hop, frameSize;
        double frameRate, halfLife;
        unsigned resonators;
    };
    // In every row halfLife is three times the frame rate and nResonators is four times it,
    // rounded. For example, 4·172.265625 = 689.0625 gives 689.
    const Case cases[] = {
        {44100, 512, 1024, 172.265625, 516.796875, 689},
        {32000, 512, 1024, 125, 375, 500},
        {22050, 256, 512, 172.265625, 516.796875, 689},
        {16000, 256, 512, 125, 375, 500},
        {8000, 128, 256, 125, 375, 500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fs);
        const Params p(c.fs);
        EXPECT_EQ(p.hopSize, c.hop);
        EXPECT_EQ(p.frameSize, c.frameSize);
        EXPECT_EQ(p.frameRate, c.frameRate);
        EXPECT_EQ(p.halfLife, c.halfLife);
        EXPECT_EQ(p.integrationHalfLife, c.halfLife);
        ASSERT_EQ(p.nResonators, c.resonators);
        ASSERT_EQ(p.delays.size(), c.resonators);
        ASSERT_EQ(p.gains.size(), c.resonators);
        ASSERT_EQ(p.normalisation.size(), c.resonators);
        EXPECT_EQ(p.delays.front(), 1u);
        EXPECT_EQ(p.delays.back(), c.resonators);
        for (unsigned i = 0; i < p.nResonators; ++i) {
            const double a = p.gains[i];
            // Each gain is 0.5^(d/halfLife), so the output of a resonator halves over halfLife
            // frames.
            EXPECT_EQ(a, std::pow(0.5, p.delays[i] / p.halfLife));
            // (1-a)²/(1-a²) reduces to (1-a)/(1+a) for each gain a.
            EXPECT_EQ(p.normalisation[i].first, (1 - a) * (1 - a) / (1 - a * a));
        }
    }
}

TEST(Params, FirstGainIsTheIntegrationDecay)
{
    const Params p(44100);
    // 0.5^(1/516.796875) is about 0.998660.
    EXPECT_NEAR(p.gains[0], 0.998660, 5e-7);
    EXPECT_EQ(p.integrationDecay, p.gains[0]);
}

TEST(Params, RelationWeightsMatchTheRoundedTable)
{
    const Params p(44100);
    const double rounded[] = {0.902007, 1, 0.730277, 1.143851, 0.443271,
                              0.886343, 0.437065, 0.796691, 0.658669};
    ASSERT_EQ(p.relationWeights.size(), 9u);
    for (unsigned k = 0; k < 9; ++k)
        EXPECT_NEAR(p.relationWeights[k], rounded[k], 1e-6) << k; // the table holds 6 decimals
    // The weight at index 1 is exactly 1, not merely close to it.
    EXPECT_EQ(p.relationWeights[1], 1.0);
}

TEST(Params, SetSampleRateRederivesOnlyTheGeometry)
{
    Params p(44100);
    const std::vector<double> weights = p.relationWeights;
    p.nPhaseCandidates = 7; // a model constant a caller changed survives
    // Going from 44.1 kHz to 32 kHz keeps 36 bands and changes the resonator count from 689 to
    // 500.
    p.setSampleRate(32000);
    EXPECT_EQ(p.delays.size(), 500u);
    EXPECT_EQ(p.gains.size(), 500u);
    EXPECT_EQ(p.normalisation.size(), 500u);
    EXPECT_EQ(p.nBands, 36u);
    EXPECT_EQ(p.relationWeights, weights);
    EXPECT_EQ(p.nPhaseCandidates, 7u);
    EXPECT_EQ(p.frameRate, 125.0);
}
