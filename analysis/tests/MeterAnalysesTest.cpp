/*
 * Tests for MeterAnalyses, which starts meter analyser worker threads, counts the ones not yet
 * collected and turns each worker's completion event into a MeterResult through finished().
 * deliverMeterResult then gives a result to a project only when the project and the record's
 * serial match. GatedWorker holds its analysis on an atomic flag so a test can choose which of two
 * workers finishes first. FailingWorker throws from its analysis. Each test waits on a Receiver
 * for posted events and checks what finished() returns for them, including nullptr after cancelAll
 * or when a newer analysis has already been delivered.
 */
#include "analysis/MeterAnalyses.h"
#include "analysis/tests/WorkerFixtures.h"
#include "lib/meter_noncausal/tests/SyntheticAudio.h"
#include "model/Project.h"

#include "testsupport/CapturingLog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

const wxString failure = "Error running analyser thread.";

// A worker that holds its analysis back until released, so tests can decide
// which of several analyses finishes first.
class GatedWorker : public MeterAnalyserThread {
public:
    GatedWorker(wxEvtHandler* owner, const AudioDataTrack* track, unsigned long serial,
                const std::atomic<bool>& gate)
        : MeterAnalyserThread(owner, track, 60.0, serial), gate(gate)
    {
    }

protected:
    // Runs on the worker thread and polls the gate every millisecond until the test thread stores
    // true, then runs the real analysis, so the order of completion is set by the test.
    void feedAndAnalyse() override
    {
        while (!gate.load())
            wxMilliSleep(1);
        MeterAnalyserThread::feedAndAnalyse();
    }

private:
    // A reference to the caller's flag: the atomic must outlive the worker, or at least last until
    // the worker has left the loop.
    const std::atomic<bool>& gate;
};

class FailingWorker : public MeterAnalyserThread {
public:
    FailingWorker(wxEvtHandler* owner, const AudioDataTrack* track)
        : MeterAnalyserThread(owner, track, 60.0, 1)
    {
    }

protected:
    // Throws in place of analysing; the test below expects the message in the error log and no
    // event from this worker.
    void feedAndAnalyse() override { throw std::logic_error("failing on purpose"); }
};

// A meter result for a project serial, as a worker makes it.
MeterResult* resultFor(unsigned long serial)
{
    // Every part is a separate raw allocation, so a rejected record must be freed field by field;
    // the LeakSanitizer test relies on this.
    auto* result = new MeterResult;
    result->projectSerial = serial;
    result->bars = new std::vector<double>{0.5};
    result->beats = new std::vector<double>{0.5, 1.0};
    result->tatums = new std::vector<double>{0.5, 0.75, 1.0};
    result->bandAccents = new std::vector<std::vector<double>*>();
    // 37 band vectors: the first 36 hold four values of 0.1, and the last is empty.
    for (int band = 0; band < 37; ++band)
        result->bandAccents->push_back(new std::vector<double>(band < 36 ? 4 : 0, 0.1));
    return result;
}

class MeterAnalysesTest : public ::testing::Test {
protected:
    // clicks is declared before track, so it is built first and its samples exist when track is
    // made from them.
    MeterAnalysesTest()
        : clicks(testaudio::clickTrack(44100, 6.0, 0.5, 4))
        , track(clicks.samples)
    {
    }

    CapturingLog log;
    Receiver receiver;
    testaudio::ClickTrack clicks;
    TestTrack track;
    // Declared last, so it is destroyed first, before the track and receiver its workers were
    // given.
    MeterAnalyses analyses;
};

} // namespace

TEST_F(MeterAnalysesTest, AFinishedAnalysisReachesTheOpenProject)
{
    Project project;
    ASSERT_TRUE(analyses.start(&receiver, &track.track, project.getSerial(), project.getLength(), failure));
    EXPECT_EQ(analyses.count(), 1u);
    ASSERT_TRUE(waitForEvents(receiver, 1));

    // finished() hands the result over and removes the worker from the count, from 1 to 0.
    MeterResult* result = analyses.finished(receiver.events[0]);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(analyses.count(), 0u);
    EXPECT_EQ(result->projectSerial, project.getSerial());
    EXPECT_TRUE(deliverMeterResult(&project, result));
    EXPECT_TRUE(project.hasMeter());
    EXPECT_FALSE(log.hasErrors()) << log.errorsText();
}

TEST_F(MeterAnalysesTest, AResultForAProjectNoLongerOpenIsFreed)
{
    // Run under LeakSanitizer: every dropped record must be freed.
    Project closed;
    const unsigned long closedSerial = closed.getSerial();
    Project open;
    // The serial belongs to another project, so the record is refused and must be freed.
    EXPECT_FALSE(deliverMeterResult(&open, resultFor(closedSerial)));
    EXPECT_FALSE(open.hasMeter());
    // A null project and, on the next line, a null result are both refused without a crash.
    EXPECT_FALSE(deliverMeterResult(nullptr, resultFor(open.getSerial())));
    EXPECT_FALSE(deliverMeterResult(&open, nullptr));
    EXPECT_TRUE(deliverMeterResult(&open, resultFor(open.getSerial())));
    // The one bar at 0.5 s lies inside the 0 to 10 s window asked for.
    EXPECT_EQ(open.getMeter(MeterLevel::Bars, 0.0, 10.0), std::vector<double>{0.5});
}

TEST_F(MeterAnalysesTest, CancelAllDuringLongAnalysesStopsThemAndNothingArrives)
{
    // Three minutes of clicks take the tracker a while; cancelling must end
    // both analyses without a result instead of waiting for them.
    const testaudio::ClickTrack longClicks = testaudio::clickTrack(44100, 180.0, 0.5, 4);
    TestTrack longTrack(longClicks.samples);
    ASSERT_TRUE(analyses.start(&receiver, &longTrack.track, 1, 200.0, failure));
    ASSERT_TRUE(analyses.start(&receiver, &longTrack.track, 1, 200.0, failure));
    // Gives both workers time to start, so cancelAll meets running threads.
    wxMilliSleep(100);
    analyses.cancelAll();
    EXPECT_EQ(analyses.count(), 0u);
    // Delivers anything still queued; no event may reach the receiver.
    wxAppConsole::GetInstance()->ProcessPendingEvents();
    EXPECT_TRUE(receiver.events.empty());
}

TEST_F(MeterAnalysesTest, AResultPostedBeforeCancelAllIsFreedAndItsEventIgnored)
{
    // The gate is open from the start, so the worker analyses at once and posts.
    std::atomic<bool> open{true};
    auto worker = std::make_unique<GatedWorker>(&receiver, &track.track, 1, open);
    MeterAnalyserThread* raw = worker.get();
    ASSERT_TRUE(analyses.start(std::move(worker), failure));
    while (!raw->isDone())
        wxMilliSleep(2);
    EXPECT_TRUE(raw->hasPosted());
    // The project closes while the event is still queued: the record goes
    // with the worker, and the late event finds nothing to hand over.
    analyses.cancelAll();
    ASSERT_TRUE(waitForEvents(receiver, 1));
    // The record was freed with the cancelled worker, so its late event yields nothing.
    EXPECT_EQ(analyses.finished(receiver.events[0]), nullptr);
}

TEST_F(MeterAnalysesTest, AnOlderAnalysisFinishingLastDoesNotReplaceTheNewerMeter)
{
    Project project;
    std::atomic<bool> olderGate{false};
    // Only the newer gate starts open, so the newer worker's event is events[0].
    std::atomic<bool> newerGate{true};
    ASSERT_TRUE(analyses.start(std::make_unique<GatedWorker>(&receiver, &track.track, project.getSerial(), olderGate),
                               failure));
    ASSERT_TRUE(analyses.start(std::make_unique<GatedWorker>(&receiver, &track.track, project.getSerial(), newerGate),
                               failure));
    ASSERT_TRUE(waitForEvents(receiver, 1));
    EXPECT_TRUE(deliverMeterResult(&project, analyses.finished(receiver.events[0])));

    olderGate.store(true);
    ASSERT_TRUE(waitForEvents(receiver, 2));
    // The older result arrives after a newer meter for the same serial was delivered, so
    // finished() gives nothing for it.
    EXPECT_EQ(analyses.finished(receiver.events[1]), nullptr);
    EXPECT_EQ(analyses.count(), 0u);
}

TEST_F(MeterAnalysesTest, AFailedAnalysisIsJoinedWithoutAnEvent)
{
    auto failing = std::make_unique<FailingWorker>(&receiver, &track.track);
    MeterAnalyserThread* raw = failing.get();
    ASSERT_TRUE(analyses.start(std::move(failing), failure));
    while (!raw->isDone())
        wxMilliSleep(2);
    // The next start collects the failed worker, which never posts.
    ASSERT_TRUE(analyses.start(&receiver, &track.track, 1, 60.0, failure));
    EXPECT_EQ(analyses.count(), 1u);
    ASSERT_TRUE(waitForEvents(receiver, 1));
    // finished() passes ownership to the caller, who must delete the record.
    delete analyses.finished(receiver.events[0]);
    EXPECT_EQ(analyses.count(), 0u);
    // Errors logged from a worker thread are buffered by wxLog until flushed on the main thread.
    wxLog::FlushActive();
    EXPECT_TRUE(log.contains("failing on purpose", wxLOG_Error));
}
