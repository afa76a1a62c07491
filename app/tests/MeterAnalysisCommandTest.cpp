// A meter analysis started from the main window: its result reaches the open
// project, and closing the project stops it without a result landing later.

#include "analysis/MeterAnalyses.h"
#include "analysis/tests/WorkerFixtures.h"
#include "app/MainFrame.h"
#include "app/MainFrameApp.h"
#include "app/Startup.h"
#include "lib/meter_noncausal/tests/SyntheticAudio.h"
#include "model/Project.h"
#include "testsupport/CapturingLog.h"
#include "testsupport/GuiTest.h"

#include <gtest/gtest.h>
#include <wx/utils.h>

#include <algorithm>

namespace {

class MeterAnalysisCommand : public ::testing::Test {
protected:
    void SetUp() override
    {
        registerApplicationFactories();
        frame = createMainWindow();
        frame->newProject();
        guitest::pump();
    }

    void TearDown() override
    {
        frame->setProjectChanged(false);
        frame->Destroy();
        guitest::pump();
    }

    // Lets queued events through until the project holds a meter; bounded
    // only so that a broken build cannot hang the run.
    bool waitForMeter()
    {
        for (int i = 0; i < 6000 && !frame->getProject()->hasMeter(); ++i) {
            guitest::pump();
            if (!frame->getProject()->hasMeter())
                wxMilliSleep(10);
        }
        return frame->getProject()->hasMeter();
    }

    CapturingLog log;
    MainFrame* frame = nullptr;
};

} // namespace

TEST_F(MeterAnalysisCommand, ResultReachesTheOpenProject)
{
    const auto clicks = testaudio::clickTrack(44100, 12.0, 0.5, 4);
    TestTrack audio(clicks.samples);
    Project* project = frame->getProject();
    ASSERT_TRUE(frame->getAnalyses().start(frame, &audio.track, project->getSerial(), 12.0, "failed"));

    ASSERT_TRUE(waitForMeter());
    EXPECT_EQ(frame->getAnalyses().count(), 0u);
    const std::vector<double> beats = project->getMeter(MeterLevel::Beats, 0.0, 12.0);
    const std::vector<double> bars = project->getMeter(MeterLevel::Bars, 0.0, 12.0);
    EXPECT_GT(beats.size(), 10u);
    EXPECT_FALSE(bars.empty());
    for (double bar : bars)
        EXPECT_NE(std::find(beats.begin(), beats.end(), bar), beats.end()) << "bar " << bar << " is no beat";
    std::vector<double> band;
    EXPECT_DOUBLE_EQ(project->getBandAccent(band, 0), 172.265625);
    EXPECT_FALSE(band.empty());
    EXPECT_FALSE(log.hasErrors()) << log.errorsText();
}

TEST_F(MeterAnalysisCommand, ClosingTheProjectStopsTheAnalysis)
{
    const auto clicks = testaudio::clickTrack(44100, 180.0, 0.5, 4);
    TestTrack audio(clicks.samples);
    ASSERT_TRUE(frame->getAnalyses().start(frame, &audio.track, frame->getProject()->getSerial(), 180.0, "failed"));

    frame->closeProject();
    EXPECT_EQ(frame->getAnalyses().count(), 0u);

    // Nothing of the cancelled analysis reaches the next project.
    frame->newProject();
    for (int i = 0; i < 20; ++i) {
        guitest::pump();
        wxMilliSleep(5);
    }
    EXPECT_FALSE(frame->getProject()->hasMeter());
    EXPECT_FALSE(log.hasErrors()) << log.errorsText();
}
