// The live pitch curve's arithmetic: frames of an estimate, the note scale,
// the join rule and the threshold slider.

#include "visualisations/PitchCurve.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(PitchCurve, EstimateGoesToTheFrameTwoTenthsOfASecondEarlier)
{
    struct Case {
        double seconds;
        int frame;
    };
    for (const Case& c : {Case{10.2, 215}, Case{0.1, 0}, Case{0.2, 0}, Case{0.25, 1}, Case{-5.0, 0},
                          Case{1200.3, pitchFrameCount}, Case{1e300, pitchFrameCount}})
        EXPECT_EQ(pitchFrameIndex(c.seconds), c.frame) << c.seconds;
    EXPECT_EQ(pitchFrameIndex(std::nan("")), 0);
}

TEST(PitchCurve, OnlyFramesWithTheirSuccessorInsideTheArrayFit)
{
    EXPECT_TRUE(pitchFramesFit(0));
    EXPECT_TRUE(pitchFramesFit(pitchFrameCount - 2));
    EXPECT_FALSE(pitchFramesFit(pitchFrameCount - 1));
    EXPECT_FALSE(pitchFramesFit(-1));
    // The last estimate that still fits arrives just before 1200.2 s.
    EXPECT_TRUE(pitchFramesFit(pitchFrameIndex(1199.9)));
    EXPECT_FALSE(pitchFramesFit(pitchFrameIndex(1200.3)));
}

TEST(PitchCurve, FrameValuesAreTwiceThePitchOnTheNoteScale)
{
    EXPECT_DOUBLE_EQ(pitchFrameNote(440.0f), 57.0);  // 220 Hz
    EXPECT_DOUBLE_EQ(pitchFrameNote(880.0f), 69.0);  // 440 Hz
    // Notes 48..76 on 290 pixels: 10 per row; note 57's curve runs through
    // the middle of its row.
    EXPECT_EQ(pitchCurveY(57.0, 290, 48, 76), 195);
    EXPECT_EQ(pitchCurveY(76.5, 290, 48, 76), 0);
    EXPECT_EQ(pitchCurveY(47.5, 290, 48, 76), 290);
}

TEST(PitchCurve, NeighboursJoinWhenBothSoundLessThanTwoSemitonesApart)
{
    struct Case {
        float previous, current;
        bool joined;
    };
    for (const Case& c : {Case{440.0f, 880.0f, false},  // 220 and 440 Hz: an octave
                          Case{880.0f, 932.0f, true},   // 440 and 466 Hz: a semitone
                          Case{880.0f, 880.0f * 1.1225f, false},
                          Case{0.0f, 880.0f, false}, Case{880.0f, 0.0f, false}, Case{0.0f, 0.0f, false}})
        EXPECT_EQ(pitchFramesJoined(c.previous, c.current), c.joined) << c.previous << " " << c.current;
}

TEST(PitchCurve, SliderPositionSetsTheThreshold)
{
    EXPECT_FLOAT_EQ(yinThresholdForSlider(10), 0.8f);
    EXPECT_FLOAT_EQ(yinThresholdForSlider(50), 0.0f);
    EXPECT_FLOAT_EQ(yinThresholdForSlider(25), 0.5f);
    EXPECT_FLOAT_EQ(yinThresholdForSlider(0), 1.0f);
}
