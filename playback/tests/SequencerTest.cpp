// The transport of the playback engine without devices: states, position,
// rate, loop and closing.

#include "model/Project.h"
#include "model/ProjectHost.h"
#include "playback/Sequencer.h"
#include "testsupport/CapturingLog.h"

#include <gtest/gtest.h>

namespace {

class SequencerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ProjectHost::setMain(nullptr);
        project = new Project;
        sequencer = new Sequencer;
        sequencer->setProject(project);
    }
    void TearDown() override
    {
        if (sequencer)
            sequencer->Close();
        delete project;
    }
    Project* project = nullptr;
    Sequencer* sequencer = nullptr;
};

TEST_F(SequencerTest, StartsInitialisedAndCurrent)
{
    EXPECT_EQ(sequencer->getState(), Sequencer::Initialised);
    EXPECT_FALSE(sequencer->isPlaying());
    EXPECT_EQ(Sequencer::getCurrent(), sequencer);
    EXPECT_DOUBLE_EQ(sequencer->getTime(), 0.0);
}

// Without an audio stream the latency wait never ends: Play leaves the
// engine waiting, a second Play does nothing and logs nothing, Pause and Stop
// end the wait and keep the position.
TEST_F(SequencerTest, PlayWithoutDeviceWaitsUntilStopped)
{
    CapturingLog log;
    sequencer->seek(12.5);
    sequencer->play();
    EXPECT_EQ(sequencer->getState(), Sequencer::Waiting);
    EXPECT_FALSE(sequencer->isPlaying());
    sequencer->play();
    EXPECT_EQ(sequencer->getState(), Sequencer::Waiting);
    EXPECT_FALSE(log.hasErrors()) << log.errorsText();

    sequencer->pause();
    EXPECT_EQ(sequencer->getState(), Sequencer::Stopped);
    EXPECT_DOUBLE_EQ(sequencer->getTime(), 12.5);
    EXPECT_DOUBLE_EQ(project->getPlayPosition(), 12.5);

    sequencer->play();
    sequencer->stop();
    EXPECT_EQ(sequencer->getState(), Sequencer::Stopped);
    EXPECT_DOUBLE_EQ(sequencer->getTime(), 12.5);
}

TEST_F(SequencerTest, SeekMovesTheProjectsPlayPosition)
{
    sequencer->seek(3.25);
    EXPECT_DOUBLE_EQ(sequencer->getTime(), 3.25);
    EXPECT_DOUBLE_EQ(project->getPlayPosition(), 3.25);
    sequencer->seek(0.0);
    EXPECT_DOUBLE_EQ(project->getPlayPosition(), 0.0);
}

TEST_F(SequencerTest, RatesNearOneAreExactlyOne)
{
    const struct {
        double given, stored;
    } cases[] = {{1.04, 1.0}, {0.96, 1.0}, {0.95, 0.95}, {1.05, 1.05}, {1.2, 1.2}, {0.5, 0.5}};
    for (const auto& c : cases) {
        sequencer->setRate(c.given);
        EXPECT_DOUBLE_EQ(sequencer->getRate(), c.stored) << c.given;
    }
}

TEST_F(SequencerTest, LoopOnKeepsRangeOffKeepsIt)
{
    sequencer->setLoop(10.0, 25.0);
    EXPECT_TRUE(sequencer->isLooping());
    EXPECT_DOUBLE_EQ(sequencer->getLoopStart(), 10.0);
    EXPECT_DOUBLE_EQ(sequencer->getLoopEnd(), 25.0);
    sequencer->clearLoop();
    EXPECT_FALSE(sequencer->isLooping());
    EXPECT_DOUBLE_EQ(sequencer->getLoopEnd(), 25.0);
}

TEST_F(SequencerTest, CloseDeletesTheEngineAndClearsCurrent)
{
    sequencer->play();
    EXPECT_TRUE(sequencer->Close());
    sequencer = nullptr;
    EXPECT_EQ(Sequencer::getCurrent(), nullptr);
}

TEST_F(SequencerTest, TheEngineMadeLastIsCurrent)
{
    auto* second = new Sequencer;
    EXPECT_EQ(Sequencer::getCurrent(), second);
    second->Close();
    EXPECT_EQ(Sequencer::getCurrent(), nullptr);
}

} // namespace
