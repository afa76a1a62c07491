// The transport, the scheduler and the MIDI output of the playback engine on
// a manual stream clock and a recording MIDI port.

#include "model/MidiEvent.h"
#include "model/Project.h"
#include "model/ProjectHost.h"
#include "model/tests/FakeViews.h"
#include "playback/PlaybackRate.h"
#include "playback/tests/FakeDevices.h"
#include "testsupport/CapturingLog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>
#include <vector>

using namespace playbacktest;

namespace {

using Bytes = std::vector<unsigned char>;

class SequencerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ProjectHost::setMain(nullptr);
        project = new Project;
        midi->ports = {"synth"};
        sequencer = new ManualSequencer(midi);
        sequencer->setSweepPause(0);
        sequencer->setProject(project);
        sequencer->setEventSource([this](double start, double duration) {
            windows.emplace_back(start, start + duration);
            std::vector<MidiEvent> events;
            for (const auto& e : script)
                if (e.first >= start && e.first < start + duration)
                    events.push_back(e.second);
            return events;
        });
    }
    void TearDown() override
    {
        if (sequencer)
            sequencer->Close();
        delete project;
    }

    void playUntilPlaying()
    {
        sequencer->play();
        sequencer->advance(sequencer->latency + 0.001);
        ASSERT_EQ(sequencer->getState(), Sequencer::Playing);
    }

    // Play with the audio running: the first block reports, the wait ends,
    // the clock takes the audio position, and one more block reports against
    // the clock so set.
    void playUntilLocked()
    {
        sequencer->play();
        sequencer->block();
        for (int i = 0; i < 200 && sequencer->getState() != Sequencer::Playing; ++i)
            sequencer->advance(0.001);
        ASSERT_EQ(sequencer->getState(), Sequencer::Playing);
        sequencer->advance(0.001);
        sequencer->block();
    }

    // Where the audio is at the stream clock, from what the callback reported
    // after its last block (what it had mixed, less what the stretcher holds,
    // at the stream time it was called) and the output latency.
    double audioAt(double reportedAt, double now) const
    {
        const PlaybackState& state = sequencer->playbackState();
        const double mixed = (state.samplePosition.load() - state.stretcher->heldInput()) / 44100.0;
        return mixed + (now - reportedAt - sequencer->latency) * state.rate.load();
    }

    // Ticks of 6 ms of stream time, with a block of the audio callback
    // whenever the stream has moved on by one, as a running stream
    // interleaves them. The blocks' phase carries from call to call within a
    // test, never into the next.
    void playFor(double seconds, const std::function<void()>& afterTick = [] {})
    {
        const double block = PlaybackState::blockSize / 44100.0;
        for (double t = 0.0; t < seconds; t += 0.006) {
            sequencer->advance(0.006);
            afterTick();
            sinceBlock += 0.006;
            if (sinceBlock >= block) {
                sinceBlock -= block;
                sequencer->block();
            }
        }
    }
    double sinceBlock = 0.0;

    // How far the clock is from the audio, in seconds of the audio's way
    // since the seek, from the callback's last report: its count (what it had
    // mixed, less what the stretcher holds, carried on at the rate from its
    // block over the output latency) against the clock's. Near a wrap the
    // two positions lie a loop apart while the clock is a few ms behind or
    // ahead: the count tells how far. The clock must show the position the
    // audio had at the clock's count, as the wraps the audio made place it.
    double clockError() const
    {
        const PlaybackState& state = sequencer->playbackState();
        PlaybackState::Timeline line;
        EXPECT_TRUE(state.readTimeline(line));
        const double audio = state.audioOrigin.load() + (sequencer->clock - sequencer->latency) * state.rate.load();
        const double clock = state.clockCount.load();
        EXPECT_NEAR(sequencer->getTime(), std::max(0.0, line.positionAt(clock, 44100.0)), 1e-9);
        return std::fabs(clock - audio);
    }

    static MidiEvent note(int kind, int pitch, int velocity = 100, int channel = 0)
    {
        MidiEvent e;
        e.kind = kind;
        e.pitch = static_cast<std::uint8_t>(pitch);
        e.velocity = static_cast<std::uint8_t>(velocity);
        e.channel = static_cast<std::uint8_t>(channel);
        return e;
    }

    std::shared_ptr<FakeMidi::Shared> midi = std::make_shared<FakeMidi::Shared>();
    Project* project = nullptr;
    ManualSequencer* sequencer = nullptr;
    std::vector<std::pair<double, MidiEvent>> script;   // event times in seconds
    std::vector<std::pair<double, double>> windows;     // windows asked for
};

TEST_F(SequencerTest, StartsInitialisedAndCurrentWithTheFirstPortOpen)
{
    EXPECT_EQ(sequencer->getState(), Sequencer::Initialised);
    EXPECT_FALSE(sequencer->isPlaying());
    EXPECT_EQ(Sequencer::getCurrent(), sequencer);
    EXPECT_DOUBLE_EQ(sequencer->getTime(), 0.0);
    EXPECT_TRUE(sequencer->isMidiOk());
    EXPECT_EQ(midi->openPort, 0);
    EXPECT_DOUBLE_EQ(sequencer->getRate(), 1.0);
}

// play, pause, stop and seek against the states 1 initialised, 0 waiting out
// the output latency, 4 playing and 3 stopped.
TEST_F(SequencerTest, TransportStateTable)
{
    CapturingLog log;
    sequencer->seek(2.0);
    sequencer->play();
    EXPECT_EQ(sequencer->getState(), Sequencer::Waiting);
    sequencer->play();   // still waiting: nothing
    EXPECT_EQ(sequencer->getState(), Sequencer::Waiting);
    EXPECT_EQ(sequencer->opens, 1);
    EXPECT_FALSE(log.hasErrors()) << log.errorsText();

    // A seek while waiting does not restart the wait.
    sequencer->advance(0.06);
    sequencer->seek(3.0);
    sequencer->advance(0.05);
    EXPECT_EQ(sequencer->getState(), Sequencer::Playing);

    sequencer->play();
    EXPECT_TRUE(log.contains("Sequencer::play called but sequencer already in play state.", wxLOG_Error));

    // A seek while playing waits out the latency again.
    sequencer->seek(1.0);
    EXPECT_EQ(sequencer->getState(), Sequencer::Waiting);
    sequencer->advance(0.05);
    EXPECT_EQ(sequencer->getState(), Sequencer::Waiting);
    EXPECT_DOUBLE_EQ(sequencer->getTime(), 1.0);
    sequencer->advance(0.06);
    EXPECT_EQ(sequencer->getState(), Sequencer::Playing);

    sequencer->pause();
    EXPECT_EQ(sequencer->getState(), Sequencer::Stopped);
    EXPECT_FALSE(sequencer->open);
    const double kept = sequencer->getTime();
    EXPECT_DOUBLE_EQ(project->getPlayPosition(), kept);
    sequencer->advance(1.0);   // ticks after Stop do nothing
    EXPECT_DOUBLE_EQ(sequencer->getTime(), kept);

    sequencer->play();
    EXPECT_EQ(sequencer->getState(), Sequencer::Waiting);
    sequencer->stop();
    EXPECT_EQ(sequencer->getState(), Sequencer::Stopped);
    EXPECT_DOUBLE_EQ(sequencer->getTime(), kept);
    EXPECT_EQ(sequencer->playbackState().position(), static_cast<std::uint32_t>(kept * 44100));
}

// The tick that ends the wait already runs the clock (from the stream time it
// has just read, so it moves only from the next tick on) and the tick after
// sends the events from the start position on.
TEST_F(SequencerTest, TheClockRunsFromTheTickEndingTheWait)
{
    script = {{0.0, note(MidiEvent::NoteOn, 60)}};
    sequencer->play();
    sequencer->advance(0.05);
    EXPECT_TRUE(windows.empty());
    sequencer->playbackState().clockOffset.store(-sequencer->latency);
    sequencer->advance(0.06);
    EXPECT_EQ(sequencer->getState(), Sequencer::Playing);
    EXPECT_DOUBLE_EQ(sequencer->getTime(), 0.0);
    sequencer->advance(0.006);
    EXPECT_NEAR(sequencer->getTime(), 0.006, 1e-12);
    ASSERT_EQ(midi->sent.size(), 1u);
    EXPECT_EQ(midi->sent[0], (Bytes{0x90, 60, 100}));
    EXPECT_TRUE(sequencer->isSounding(0, 60));
}

// The clock moves toward the point where the callback's clock offset equals
// minus the output latency, 1 ms per tick; a difference of 1 ms or less is
// left alone; the clock never goes below 0.
TEST_F(SequencerTest, ClockSlewsTowardTheAudio)
{
    sequencer->seek(1.0);
    playUntilLocked();
    PlaybackState& state = sequencer->playbackState();
    const struct {
        double error, change;
    } cases[] = {{0.005, -0.001}, {-0.005, 0.001}, {0.0009, 0.0}, {-0.0009, 0.0}};
    for (const auto& c : cases) {
        state.clockOffset.store(-sequencer->latency + c.error);
        const double before = sequencer->getTime();
        sequencer->advance(0.006);
        EXPECT_NEAR(sequencer->getTime() - before, 0.006 + c.change, 1e-9) << c.error;
        EXPECT_NEAR(state.clockOffset.load(), -sequencer->latency + c.error + c.change, 1e-9) << c.error;
    }
    // The wait ends before the block of the seek to 0 reports (a late
    // callback); the lock then finds the audio short of 0 and the clock stops
    // at 0.
    sequencer->seek(0.0);
    sequencer->advance(0.2);
    ASSERT_EQ(sequencer->getState(), Sequencer::Playing);
    sequencer->block();
    ASSERT_LT(audioAt(sequencer->clock, sequencer->clock), 0.0);
    sequencer->advance(0.0);
    EXPECT_EQ(sequencer->getTime(), 0.0);
}

// While a tick advances the clock by less than the 1 ms the lock pulls it
// back, the windows would reach back into time already sent; each moment is
// asked for once, and a note is sent once.
TEST_F(SequencerTest, APulledBackClockSendsNothingTwice)
{
    sequencer->seek(1.0);
    playUntilLocked();
    const double now = sequencer->getTime();
    script = {{now + 0.0025, note(MidiEvent::NoteOn, 62)}};
    windows.clear();
    PlaybackState& state = sequencer->playbackState();
    for (int i = 0; i < 20; ++i) {
        state.clockOffset.store(-sequencer->latency + 0.01);   // the clock leads the audio
        sequencer->advance(i % 2 ? 0.0005 : 0.003);
    }
    for (std::size_t i = 1; i < windows.size(); ++i)
        EXPECT_GE(windows[i].first, windows[i - 1].second) << i;
    int noteOns = 0;
    for (const Bytes& m : midi->sent)
        noteOns += m[0] == 0x90;
    EXPECT_EQ(noteOns, 1);
}

// After Play or a seek the clock stands at the position until the audio
// reaches it, as the callback's report of the block that took the seek says,
// and then takes the audio position at once: neither the output latency nor
// the pull of 1 ms per tick decides. The report made while the clock stood
// does not pull it afterwards. Also when the scheduler was held up (a long
// sweep, a busy GUI) past the moment the audio arrived.
TEST_F(SequencerTest, TheClockWaitsForTheAudioAndThenTakesItsPosition)
{
    const struct {
        float rate;
        double seekTo;
        double stall;   // stream seconds before the first tick after the block
    } cases[] = {{1.0f, 2.0, 0.0}, {0.5f, 3.0, 0.0}, {0.8f, 1.0, 0.0}, {1.5f, 4.0, 0.0}, {1.0f, 2.0, 0.3},
                 {0.8f, 1.0, 0.3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "rate " << c.rate << " seek " << c.seekTo << " stall " << c.stall);
        sequencer->stop();
        sequencer->setRate(c.rate);
        sequencer->seek(c.seekTo - 1.0);
        playUntilLocked();
        sequencer->advance(0.05);

        script = {{c.seekTo, note(MidiEvent::NoteOn, 65)}, {c.seekTo + 0.01, note(MidiEvent::NoteOn, 66)}};
        sequencer->seek(c.seekTo);
        midi->sent.clear();
        sequencer->advance(0.004);
        sequencer->block();
        const double reportedAt = sequencer->clock;
        ASSERT_LT(audioAt(reportedAt, reportedAt), c.seekTo);
        int ticks = 0;
        sequencer->advance(c.stall);
        while (sequencer->getState() == Sequencer::Waiting && ticks++ < 500) {
            EXPECT_LT(audioAt(reportedAt, sequencer->clock), c.seekTo);
            EXPECT_EQ(sequencer->getTime(), c.seekTo);
            sequencer->advance(0.001);
        }
        ASSERT_EQ(sequencer->getState(), Sequencer::Playing);
        const double audio = audioAt(reportedAt, sequencer->clock);
        EXPECT_GE(audio, c.seekTo);
        EXPECT_NEAR(sequencer->getTime(), audio, 1e-9);
        // The note at the seek position goes out as the audio gets there; the
        // one 10 ms on only then if the scheduler came late.
        ASSERT_FALSE(midi->sent.empty());
        EXPECT_EQ(midi->sent[0], (Bytes{0x90, 65, 100}));
        EXPECT_EQ(midi->sent.size(), audio >= c.seekTo + 0.01 ? 2u : 1u);
        // Until the next block reports, the clock runs at the rate, unpulled.
        for (int i = 0; i < 3; ++i) {
            const double before = sequencer->getTime();
            sequencer->advance(0.006);
            EXPECT_NEAR(sequencer->getTime() - before, 0.006 * c.rate, 1e-9);
        }
    }
}

// When the wait ends before the block of the seek has reported (a callback
// that came late), the clock runs from the seek position, and the report,
// once it comes, sets it back to the audio at once. What was sent is not
// sent again.
TEST_F(SequencerTest, AClockAheadOfALateReportIsSetBackAtOnce)
{
    sequencer->seek(1.0);
    playUntilLocked();
    sequencer->advance(0.05);
    script = {{2.0, note(MidiEvent::NoteOn, 60)}, {2.01, note(MidiEvent::NoteOn, 61)},
              {2.03, note(MidiEvent::NoteOn, 62)}};
    sequencer->seek(2.0);
    for (int i = 0; i < 20; ++i)
        sequencer->advance(0.006);
    ASSERT_EQ(sequencer->getState(), Sequencer::Playing);
    const double ran = sequencer->getTime();
    ASSERT_GT(ran, 2.01);
    sequencer->block();
    const double reportedAt = sequencer->clock;
    sequencer->advance(0.0);
    EXPECT_NEAR(sequencer->getTime(), audioAt(reportedAt, sequencer->clock), 1e-9);
    EXPECT_LT(sequencer->getTime(), ran - 0.02);
    midi->sent.clear();
    while (sequencer->getTime() < 2.05)
        sequencer->advance(0.006);
    EXPECT_EQ(midi->sent, (std::vector<Bytes>{{0x90, 62, 100}}));
}

// A stream that gives no time of its own: the wait lasts the output latency,
// and the clock is pulled toward the audio from the first offset reported
// after it started, 1 ms per tick.
TEST_F(SequencerTest, WithoutAStreamTimeTheWaitLastsTheLatency)
{
    sequencer->timed = false;
    sequencer->seek(1.0);
    sequencer->play();
    sequencer->block();
    sequencer->advance(0.05);
    EXPECT_EQ(sequencer->getState(), Sequencer::Waiting);
    sequencer->advance(0.051);
    ASSERT_EQ(sequencer->getState(), Sequencer::Playing);
    EXPECT_EQ(sequencer->getTime(), 1.0);
    sequencer->advance(0.006);
    EXPECT_NEAR(sequencer->getTime(), 1.006, 1e-9);
    sequencer->block();   // the clock is behind the two blocks' audio
    sequencer->advance(0.006);
    EXPECT_NEAR(sequencer->getTime(), 1.013, 1e-9);
}

// A sweep pauses after the channels it switched notes off on, not after all
// sixteen: every seek and loop wrap sweeps, and no tick runs meanwhile.
TEST_F(SequencerTest, SweepsPauseOnlyAfterChannelsWithNotesToSwitchOff)
{
    sequencer->sendNoteOn(0, 100, 60);
    sequencer->sendNoteOn(0, 100, 64);
    sequencer->sendNoteOn(9, 100, 36);
    sequencer->sweepPauses = 0;
    sequencer->seek(1.0);
    EXPECT_EQ(sequencer->sweepPauses, 2);
    sequencer->seek(2.0);
    EXPECT_EQ(sequencer->sweepPauses, 2);
    sequencer->allNotesOff();
    EXPECT_EQ(sequencer->sweepPauses, 18);
}

// The audio wraps at the loop's end sample by itself; the clock follows when
// it reaches the loop end, not one output latency early: the events up to
// the end are sent, the sounding notes switched off, and the loop start's
// events go out in the same tick, with no latency wait. The clock stays
// locked to the audio across the wrap. A loop shorter than the latency
// keeps wrapping without a seek.
TEST_F(SequencerTest, TheClockWrapsAtTheLoopEndAsTheAudioDid)
{
    sequencer->setLoop(4.0, 2.0);   // ordered
    EXPECT_DOUBLE_EQ(sequencer->getLoopStart(), 2.0);
    EXPECT_DOUBLE_EQ(sequencer->getLoopEnd(), 4.0);
    for (float rate : {1.0f, 0.8f, 1.25f}) {
        SCOPED_TRACE(testing::Message() << "rate " << rate);
        sequencer->stop();
        sequencer->setRate(rate);
        sequencer->seek(3.6);
        playUntilLocked();
        script = {{3.95, note(MidiEvent::NoteOn, 64)}, {3.999, note(MidiEvent::NoteOn, 65)},
                  {2.0, note(MidiEvent::NoteOn, 67)}};
        sequencer->sendNoteOn(1, 90, 70);
        midi->sent.clear();
        const PlaybackState& state = sequencer->playbackState();
        // How far the clock is from the audio, as the lock sees it.
        const auto error = [&] {
            return std::remainder(state.clockOffset.load() + sequencer->latency * rate, 2.0);
        };
        double before = sequencer->getTime(), last = before, errorBefore = error(), errorAfter = 0.0;
        bool wrapped = false;
        playFor(0.8, [&] {
            const double now = sequencer->getTime();
            if (!wrapped && now < last) {
                wrapped = true;
                before = last;
                errorAfter = error();
                EXPECT_EQ(sequencer->getState(), Sequencer::Playing);
                EXPECT_LT(now, 2.0 + 0.007 * rate);
            }
            if (!wrapped)
                errorBefore = error();
            last = now;
        });
        ASSERT_TRUE(wrapped);
        // The tick before the wrap stood within one tick of the end.
        EXPECT_GT(before, 4.0 - 0.0075 * rate);
        EXPECT_LT(before, 4.0);
        const std::vector<Bytes> order = {{0x90, 64, 100}, {0x90, 65, 100}, {0x81, 70, 0}, {0x90, 67, 100}};
        std::size_t found = 0;
        for (const Bytes& m : midi->sent)
            if (found < order.size() && m == order[found])
                ++found;
        EXPECT_EQ(found, order.size());
        EXPECT_EQ(sequencer->getState(), Sequencer::Playing);
        // The wrap moves neither against the other: what they differ by
        // changes by no more than the lock's pull of 1 ms in each of the two
        // ticks between the readings, and a block's report.
        EXPECT_NEAR(errorAfter, errorBefore, 0.0035);
    }

    CapturingLog log;
    sequencer->setLoop(1.0, 1.0);
    EXPECT_TRUE(log.contains("empty loop"));
    EXPECT_DOUBLE_EQ(sequencer->getLoopStart(), 2.0);

    // Shorter than the output latency: a wrap per pass, and never a seek.
    sequencer->stop();
    sequencer->setRate(1.0);
    sequencer->setLoop(0.0, 0.05);
    sequencer->seek(0.0);
    playUntilLocked();
    int wraps = 0, waits = 0;
    // The fixture's second block came a few ms after the first, not a block
    // later: the audio stands most of a block ahead of the clock, which the
    // pull of 1 ms per tick takes away first.
    playFor(1.5, [&] { waits += sequencer->getState() == Sequencer::Waiting; });
    double last = sequencer->getTime();
    playFor(1.2, [&] {
        // A wrap goes back most of the loop, a pull at most 1 ms.
        wraps += sequencer->getTime() < last - 0.025;
        waits += sequencer->getState() == Sequencer::Waiting;
        last = sequencer->getTime();
    });
    EXPECT_EQ(waits, 0);
    EXPECT_GE(wraps, 23);
    EXPECT_LE(wraps, 25);
    EXPECT_NEAR(sequencer->playbackState().clockOffset.load() + sequencer->latency, 0.0, 0.003);
}

// A loop set behind the audio (its end already mixed, not yet heard) cannot
// wrap the audio: the clock, reaching the end, seeks to the loop start as to
// any place, and waits for it.
TEST_F(SequencerTest, ALoopSetBehindTheAudioSeeksAtItsEnd)
{
    sequencer->seek(2.9);
    playUntilLocked();
    playFor(0.05);
    const double end = sequencer->getTime() + 0.03;
    ASSERT_GT(sequencer->playbackState().samplePosition.load() / 44100.0, end);
    sequencer->setLoop(1.0, end);
    bool waited = false;
    playFor(0.1, [&] {
        if (sequencer->getState() == Sequencer::Waiting) {
            waited = true;
            EXPECT_DOUBLE_EQ(sequencer->getTime(), 1.0);
        }
    });
    EXPECT_TRUE(waited);
}

// The loop switched off after the audio wrapped, before the clock got
// there: the audio plays from the loop start all the same, and the clock
// follows it there, locked, instead of running on past the end.
TEST_F(SequencerTest, TheClockFollowsAWrapMadeBeforeTheLoopWentOff)
{
    sequencer->setLoop(2.0, 4.0);
    sequencer->seek(3.7);
    playUntilLocked();
    const PlaybackState& state = sequencer->playbackState();
    for (int i = 0; i < 200 && state.callback.mixing.wraps == 0; ++i)
        playFor(0.006);
    ASSERT_GT(state.callback.mixing.wraps, 0u);
    ASSERT_LT(sequencer->getTime(), 4.0);
    sequencer->clearLoop();
    playFor(0.5);
    EXPECT_EQ(sequencer->getState(), Sequencer::Playing);
    EXPECT_GT(sequencer->getTime(), 2.0);
    EXPECT_LT(sequencer->getTime(), 3.0);
    EXPECT_EQ(sequencer->getLoopWraps(), 1u);
}

// Play or a seek in the last output latency and block before the loop end:
// the audio wraps before it has sounded the seek's position, and the clock
// still starts when the audio gets there, within one latency and a block,
// and stays with the audio through the wrap. (The fixture's blocks come on
// the 6 ms ticks, so a report's stream time is up to a tick off: the 10 ms
// allow for that.)
TEST_F(SequencerTest, ASeekJustBeforeTheLoopEndStartsTheClock)
{
    sequencer->latency = 0.116;   // a JACK period of 1024 frames
    sequencer->setLoop(2.0, 4.0);
    const double block = PlaybackState::blockSize / 44100.0;
    for (float rate : {0.8f, 1.0f, 1.25f}) {
        for (double before : {0.001, 0.003, 0.01, 0.03, 0.06, 0.09, 0.116, 0.15, 0.2}) {
            const double target = 4.0 - before;
            SCOPED_TRACE(testing::Message() << "rate " << rate << " seek to " << target);
            sequencer->stop();
            sequencer->setRate(rate);
            sequencer->seek(3.0);
            playUntilLocked();
            playFor(0.2);
            sequencer->seek(target);
            const double seekAt = sequencer->clock;
            double startedAt = -1.0, worst = 0.0;
            int waits = 0;
            playFor(2.5, [&] {
                if (startedAt < 0.0 && sequencer->getState() == Sequencer::Playing)
                    startedAt = sequencer->clock;
                else if (startedAt < 0.0)
                    EXPECT_EQ(sequencer->getTime(), target);
                else
                    waits += sequencer->getState() == Sequencer::Waiting;
                if (startedAt >= 0.0)
                    worst = std::max(worst, clockError());
            });
            ASSERT_GE(startedAt, 0.0);
            EXPECT_LE(startedAt - seekAt, sequencer->latency + block + 0.006);
            EXPECT_EQ(waits, 0);
            EXPECT_LE(worst, 0.010);
            EXPECT_GE(sequencer->getLoopWraps(), 1u);
        }
    }
}

// The loop set again while the audio's wrap at the old end is mixed but not
// yet heard: the audio goes on from where it wrapped, whatever the loop is
// now, and the clock follows it there and then through the new loop, within
// 10 ms, with no seek. Also a seek just before the end with the loop switched
// off a pass later.
TEST_F(SequencerTest, ALoopChangedWhileItsWrapIsMixedKeepsTheClockWithTheAudio)
{
    sequencer->latency = 0.116;
    const struct {
        const char* change;
        std::function<void(Sequencer&)> apply;
    } cases[] = {
        {"new span", [](Sequencer& s) { s.clearLoop(); s.setLoop(5.0, 6.0); }},
        {"end later", [](Sequencer& s) { s.setLoop(2.0, 4.5); }},
        {"end earlier", [](Sequencer& s) { s.setLoop(2.0, 3.8); }},
        {"start later", [](Sequencer& s) { s.setLoop(3.0, 4.0); }},
        {"off", [](Sequencer& s) { s.clearLoop(); }},
        {"off and on", [this](Sequencer& s) {
             s.clearLoop();
             playFor(0.03);
             s.setLoop(2.0, 4.0);
         }},
    };
    for (float rate : {1.0f, 0.8f, 1.25f}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << "rate " << rate << ", " << c.change);
            sequencer->stop();
            sequencer->setRate(rate);
            sequencer->setLoop(2.0, 4.0);
            // The fixture's first two blocks come a few ms apart; a seek
            // after them starts on blocks a block apart, as a stream's.
            sequencer->seek(3.0);
            playUntilLocked();
            playFor(0.2);
            sequencer->seek(3.4);
            const PlaybackState& state = sequencer->playbackState();
            for (int i = 0; i < 300 && state.callback.mixing.wraps == 0; ++i)
                playFor(0.006);
            ASSERT_EQ(state.callback.mixing.wraps, 1u);
            ASSERT_EQ(sequencer->getState(), Sequencer::Playing);
            ASSERT_LT(sequencer->getTime(), 4.0);
            ASSERT_LE(clockError(), 0.010);
            c.apply(*sequencer);
            double worst = 0.0;
            int waits = 0;
            playFor(2.8, [&] {
                worst = std::max(worst, clockError());
                waits += sequencer->getState() == Sequencer::Waiting;
            });
            EXPECT_LE(worst, 0.010);
            EXPECT_EQ(waits, 0);
        }
    }

    sequencer->stop();
    sequencer->setRate(1.0);
    sequencer->setLoop(2.0, 4.0);
    sequencer->seek(3.997);
    sequencer->play();
    playFor(2.3);
    ASSERT_EQ(sequencer->getState(), Sequencer::Playing);
    ASSERT_GE(sequencer->getLoopWraps(), 1u);
    sequencer->clearLoop();
    double worst = 0.0;
    playFor(2.5, [&] { worst = std::max(worst, clockError()); });
    EXPECT_LE(worst, 0.010);
    EXPECT_GT(sequencer->getTime(), 4.0);
}

// A report the scheduler cannot read (the callback pre-empted inside its
// write at every try) leaves the one it read before: the clock goes on
// through the pass from where it was, with the audio, and each note of the
// pass goes out once, as the clock reaches it.
TEST_F(SequencerTest, AnUnreadableReportLeavesTheClockOnTheLastOne)
{
    sequencer->setLoop(2.0, 4.0);
    sequencer->seek(3.6);
    playUntilLocked();
    for (int i = 0; i < 300 && !(sequencer->getLoopWraps() > 0 && sequencer->getTime() >= 2.2); ++i)
        playFor(0.006);
    ASSERT_GE(sequencer->getTime(), 2.2);
    script = {{2.5, note(MidiEvent::NoteOn, 60)}, {3.0, note(MidiEvent::NoteOn, 61)},
              {3.5, note(MidiEvent::NoteOn, 62)}, {3.9, note(MidiEvent::NoteOn, 63)}};
    midi->sent.clear();
    // One tick without a report, then, later in the pass, three in a row.
    for (int ticks : {1, 3}) {
        SCOPED_TRACE(testing::Message() << ticks << " unreadable");
        while (sequencer->getTime() < 2.3 + ticks * 0.3)
            playFor(0.006);
        const double before = sequencer->getTime();
        sequencer->unreadableReports = ticks;
        for (int i = 0; i < ticks; ++i) {
            const double last = sequencer->getTime();
            playFor(0.006);
            EXPECT_GT(sequencer->getTime(), last);
            EXPECT_LE(clockError(), 0.010);
        }
        EXPECT_LE(sequencer->getTime(), before + ticks * 0.007 + 1e-9);
    }
    while (sequencer->getTime() < 3.95)
        playFor(0.006);
    EXPECT_EQ(midi->sent,
              (std::vector<Bytes>{{0x90, 60, 100}, {0x90, 61, 100}, {0x90, 62, 100}, {0x90, 63, 100}}));
}

// However short the loop, down to one sample, the clock takes each of the
// audio's wraps as its count passes it, and no sooner, though the audio
// makes hundreds in an output latency: the events of each pass go out and
// its notes are switched off at its end, and a tick that ends many passes
// pauses once, not at each. Also when the loop is set again while short
// passes of the old one are mixed but not yet heard.
TEST_F(SequencerTest, ALoopOfAnyLengthHasEachWrapTakenAsTheClockReachesIt)
{
    const PlaybackState& state = sequencer->playbackState();
    // Loops in samples: the loop start is a sample, and so is its note.
    const auto at = [](int sample) { return sample / 44100.0; };
    const auto loop = [this](int start, int length) {
        sequencer->setLoop((start + 0.25) / 44100.0, (start + length + 0.25) / 44100.0);
    };
    const struct {
        int length;
        int changedStart, changedLength;   // the loop set again after 0.2 s; 0: not
    } cases[] = {{1, 0, 0},       {2, 0, 0},       {7, 0, 0},       {64, 0, 0},     {300, 0, 0},
                 {520, 0, 0},     {2205, 0, 0},    {64, 88300, 37}, {7, 88240, 1},  {300, 88600, 400}};
    for (float rate : {1.0f, 0.8f, 1.25f}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << "rate " << rate << ", loop of " << c.length << " set again to "
                                            << c.changedLength);
            sequencer->stop();
            sequencer->setRate(rate);
            loop(88200, c.length);
            script = {{at(88200), note(MidiEvent::NoteOn, 60)}, {at(c.changedStart), note(MidiEvent::NoteOn, 61)}};
            sequencer->seek(at(88200));
            playUntilLocked();
            playFor(0.2);
            // A seek after the fixture's first two blocks starts on blocks a
            // block apart, as a stream's.
            sequencer->seek(at(88200));
            midi->sent.clear();
            const std::uint64_t wrapsBefore = sequencer->getLoopWraps();
            std::uint64_t reached = 0;
            bool counted = true;
            int pauses = sequencer->sweepPauses;
            const auto check = [&] {
                // A tick's sweeps pause once for the one channel with notes,
                // however many passes it ends.
                EXPECT_LE(sequencer->sweepPauses - pauses, 1);
                pauses = sequencer->sweepPauses;
                if (!counted)
                    return;   // once is enough to tell
                // The audio's wraps at or before the clock's count.
                PlaybackState::Timeline line;
                EXPECT_TRUE(state.readTimeline(line));
                const double count = state.clockCount.load();
                while (reached < line.wraps && line.wrap(reached).at / 44100.0 <= count)
                    ++reached;
                const std::uint64_t taken = sequencer->getLoopWraps() - wrapsBefore;
                counted = taken == reached;
                EXPECT_TRUE(counted) << taken << " wraps taken, " << reached << " reached";
                if (sequencer->getState() == Sequencer::Playing) {
                    EXPECT_LE(clockError(), 0.010);
                }
            };
            playFor(0.2, check);
            if (c.changedLength > 0)
                loop(c.changedStart, c.changedLength);
            playFor(0.3, check);
            EXPECT_GT(reached, 2u);
            // Each pass switches its note on once and off at its end.
            std::uint64_t ons = 0;
            for (int pitch : {60, 61}) {
                bool sounding = false, first = true;
                for (const Bytes& m : midi->sent) {
                    if (m[1] != pitch)
                        continue;
                    const bool on = m[0] == 0x90;
                    ASSERT_TRUE(first || on != sounding) << "pitch " << pitch << " twice " << (on ? "on" : "off");
                    sounding = on;
                    first = false;
                    ons += on;
                }
            }
            EXPECT_GE(ons, reached);
            // The pass from the old loop's start to the new one's end plays
            // both notes.
            EXPECT_LE(ons, reached + (c.changedLength > 0 ? 2 : 1));
        }
    }
}

TEST_F(SequencerTest, NotesOffSweepsOnlyTheSoundingNotes)
{
    sequencer->sendNoteOn(0, 100, 60);
    sequencer->sendNoteOn(9, 80, 36);
    sequencer->sendProgramChange(3, 42);
    midi->sent.clear();
    sequencer->stop();
    // Stop sweeps once, and its seek sweeps again: nothing is left the second time.
    EXPECT_EQ(midi->sent, (std::vector<Bytes>{{0x80, 60, 0}, {0x89, 36, 0}}));
    EXPECT_FALSE(sequencer->isSounding(0, 60));

    // A refused send ends the sweep; the notes not reached stay marked.
    sequencer->sendNoteOn(0, 100, 60);
    sequencer->sendNoteOn(5, 100, 61);
    CapturingLog log;
    midi->failAfterSends = 0;
    sequencer->notesOff();
    EXPECT_TRUE(log.hasErrors());
    EXPECT_FALSE(sequencer->isSounding(0, 60));
    EXPECT_TRUE(sequencer->isSounding(5, 61));
}

TEST_F(SequencerTest, MessagesOnTheWire)
{
    midi->sent.clear();
    sequencer->sendProgramChange(2, 17);
    sequencer->sendNoteOn(2, 64, 72);
    EXPECT_EQ(midi->sent, (std::vector<Bytes>{{0xC2, 17}, {0x92, 72, 64}}));

    // A refusing port is reported once per run of failures, and playback goes on.
    CapturingLog log;
    midi->failAfterSends = 0;
    for (int i = 0; i < 5; ++i)
        sequencer->sendNoteOn(0, 100, 60);
    int errors = 0;
    for (const auto& e : log.entries())
        errors += e.level == wxLOG_Error;
    EXPECT_EQ(errors, 1);
}

TEST_F(SequencerTest, RatesAreHeldToTheRangeAndNearOneIsOne)
{
    const struct {
        double given, stored;
    } cases[] = {{1.04, 1.0}, {0.96, 1.0}, {0.95, 0.95}, {1.05, 1.05}, {1.2, 1.2},
                 {0.5, 0.5},  {3.0, 1.5},  {0.0, 0.5},   {-2.0, 0.5}, {std::nan(""), 1.0}};
    for (const auto& c : cases) {
        CapturingLog log;
        sequencer->setRate(c.given);
        EXPECT_FLOAT_EQ(static_cast<float>(sequencer->getRate()), static_cast<float>(c.stored)) << c.given;
        const bool outside = !(c.given >= PlaybackRate::minimum && c.given <= PlaybackRate::maximum);
        EXPECT_EQ(log.contains("outside"), outside) << c.given;
        EXPECT_FALSE(log.hasErrors());
    }
}

TEST_F(SequencerTest, MidiAutoselectAndPortChoice)
{
    {
        // No ports: nothing opens, and that is not an error.
        auto none = std::make_shared<FakeMidi::Shared>();
        CapturingLog log;
        auto* s = new ManualSequencer(none);
        EXPECT_TRUE(log.contains("Autoselecting first available MIDI output:"));
        EXPECT_TRUE(log.contains("MIDI initialization ok."));
        EXPECT_FALSE(s->isMidiOk());
        EXPECT_TRUE(s->getMidiOutputNames().empty());
        s->Close();
    }
    {
        // The first port fails: the next one is used.
        auto ports = std::make_shared<FakeMidi::Shared>();
        ports->ports = {"busy", "free", "other"};
        ports->failingPorts = {0};
        CapturingLog log;
        auto* s = new ManualSequencer(ports);
        EXPECT_TRUE(log.contains("Port open failed: port 0 is busy", wxLOG_Error));
        EXPECT_TRUE(s->isMidiOk());
        EXPECT_EQ(s->getMidiPort(), 1);
        EXPECT_EQ(ports->openPort, 1);
        EXPECT_EQ(s->getMidiOutputNames().size(), 3u);

        // A port that fails to open leaves none open.
        log.clear();
        s->selectMidiOutput(0);
        EXPECT_TRUE(log.contains("Sequencer: MIDI device open failed, please try another.", wxLOG_Error));
        EXPECT_FALSE(s->isMidiOk());
        s->selectMidiOutput(2);
        EXPECT_TRUE(s->isMidiOk());
        EXPECT_EQ(ports->openPort, 2);
        s->Close();
    }
    {
        auto ports = std::make_shared<FakeMidi::Shared>();
        ports->ports = {"a", "b"};
        ports->failingPorts = {0, 1};
        CapturingLog log;
        auto* s = new ManualSequencer(ports);
        EXPECT_TRUE(log.contains("MIDI initialization failed. MIDI not available.", wxLOG_Error));
        EXPECT_FALSE(s->isMidiOk());
        s->Close();
    }
}

// With no MIDI port open, Play warns once where the user sees it (the MIDI
// tracks are silent while the audio plays), telling whether there is no port
// at all or one to choose; again when that changes or after a port was open.
// With a port open, or nothing MIDI to play, it says nothing.
TEST_F(SequencerTest, PlayWithoutAnOpenMidiPortWarnsOnce)
{
    CapturingLog log;
    std::vector<std::string> told;
    const auto warnings = [&log, &told] {
        for (std::size_t i = 0; i < log.entries().size(); ++i) {
            const CapturingLog::Entry& entry = log.entries()[i];
            if (entry.text == MidiPort::noPortMessage || entry.text == MidiPort::noPortChosenMessage) {
                EXPECT_EQ(entry.level, wxLOG_Warning);
                told.push_back(entry.text == MidiPort::noPortMessage ? "none" : "choose");
            }
        }
        log.clear();
        return told;
    };
    playUntilPlaying();
    EXPECT_TRUE(warnings().empty());
    sequencer->Close();

    auto ports = std::make_shared<FakeMidi::Shared>();
    sequencer = new ManualSequencer(ports);
    sequencer->setSweepPause(0);
    EXPECT_FALSE(sequencer->isMidiOk());
    const auto playOnce = [this] {
        sequencer->play();
        sequencer->stop();
    };
    // No project and no event source: no MIDI to miss.
    playOnce();
    EXPECT_TRUE(warnings().empty());

    sequencer->setEventSource([](double, double) { return std::vector<MidiEvent>{}; });
    const struct {
        std::vector<std::string> ports;   // listed at this Play
        int choose;                       // the port chosen before it, -1 none
        std::vector<std::string> told;    // warnings so far
    } plays[] = {
        {{}, -1, {"none"}},
        {{}, -1, {"none"}},
        {{"synth"}, -1, {"none", "choose"}},   // started after the program
        {{"synth"}, -1, {"none", "choose"}},
        {{"synth"}, 0, {"none", "choose"}},
        {{"synth"}, 1, {"none", "choose", "choose"}},   // the port failed to open
        {{}, -1, {"none", "choose", "choose", "none"}},
    };
    for (const auto& play : plays) {
        ports->ports = play.ports;
        if (play.choose >= 0)
            sequencer->selectMidiOutput(static_cast<std::uint8_t>(play.choose));
        playOnce();
        EXPECT_EQ(warnings(), play.told) << play.ports.size() << " ports, chosen " << play.choose;
    }

    // No MIDI output at all (the library found no API) is the same case.
    told.clear();
    auto* withoutMidi = new Sequencer(nullptr);
    withoutMidi->setSweepPause(0);
    withoutMidi->setDevices(-1, -1);
    withoutMidi->setEventSource([](double, double) { return std::vector<MidiEvent>{}; });
    withoutMidi->play();
    EXPECT_EQ(warnings(), std::vector<std::string>{"none"});
    withoutMidi->stop();
    withoutMidi->Close();
}

// Without an output device Play reports it where the user sees it and waits
// in state 0 until Stop, with no stream and no timer.
TEST_F(SequencerTest, NoOutputDeviceIsAVisibleError)
{
    auto* plain = new Sequencer(nullptr);
    plain->setSweepPause(0);
    plain->setDevices(-1, -1);
    CapturingLog log;
    plain->play();
    EXPECT_TRUE(log.contains("SEQUENCER: Stream start failed: No audio device selected.", wxLOG_Error));
    EXPECT_TRUE(log.contains("SEQUENCER: No device info available.", wxLOG_Error));
    EXPECT_EQ(plain->getState(), Sequencer::Waiting);
    EXPECT_FALSE(plain->isStreamOpen());
    plain->stop();
    EXPECT_EQ(plain->getState(), Sequencer::Stopped);
    plain->Close();
}

TEST_F(SequencerTest, SetDevicesStopsAndKeepsTheChoice)
{
    playUntilPlaying();
    sequencer->setDevices(3, 4);
    EXPECT_EQ(sequencer->getState(), Sequencer::Stopped);
    EXPECT_FALSE(sequencer->open);
    EXPECT_EQ(sequencer->getInputDevice(), 3);
    EXPECT_EQ(sequencer->getOutputDevice(), 4);
}

TEST_F(SequencerTest, CloseWhilePlayingSwitchesNotesOffAndClearsCurrent)
{
    playUntilPlaying();
    sequencer->sendNoteOn(0, 100, 60);
    auto shared = midi;
    shared->sent.clear();
    EXPECT_TRUE(sequencer->Close());
    sequencer = nullptr;
    EXPECT_EQ(Sequencer::getCurrent(), nullptr);
    EXPECT_EQ(shared->sent, (std::vector<Bytes>{{0x80, 60, 0}}));
}

// The main window as the project sees it: its sequencer seeks and stops.
class SequencerHost : public FakeHost {
public:
    void seekSequencer(double seconds) override
    {
        if (Sequencer* s = Sequencer::getCurrent())
            s->seek(seconds);
    }
    void stopSequencer() override
    {
        if (Sequencer* s = Sequencer::getCurrent())
            s->stop();
    }
};

// Past the project's end the project seeks back to 0 and stops; the seek
// that went past the end must not then put the audio position back there.
TEST(SequencerEnd, ASeekPastTheEndRewindsEverything)
{
    SequencerHost host;
    Project project;
    auto* sequencer = new ManualSequencer(std::make_shared<FakeMidi::Shared>());
    sequencer->setSweepPause(0);
    sequencer->setProject(&project);
    sequencer->seek(project.getLength() + 10.0);
    EXPECT_EQ(sequencer->getTime(), 0.0);
    EXPECT_EQ(sequencer->playbackState().position(), 0u);
    EXPECT_EQ(sequencer->getState(), Sequencer::Stopped);
    EXPECT_EQ(project.getPlayPosition(), 0.0);
    sequencer->Close();
}

TEST_F(SequencerTest, TheEngineMadeLastIsCurrent)
{
    auto* second = new ManualSequencer(std::make_shared<FakeMidi::Shared>());
    EXPECT_EQ(Sequencer::getCurrent(), second);
    second->Close();
    EXPECT_EQ(Sequencer::getCurrent(), nullptr);
}

} // namespace
