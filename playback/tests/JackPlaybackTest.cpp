// The engine on real devices: PortAudio over the JACK dummy server and RtMidi
// on JACK, recorded by the test's own JACK client on the server's frame
// clock. Skipped when no JACK server runs.

#include "model/AudioDataTrack.h"
#include "model/MidiDataTrack.h"
#include "model/MidiEvent.h"
#include "model/MixLock.h"
#include "model/Project.h"
#include "model/tests/AudioTestFiles.h"
#include "model/tests/FakeViews.h"
#include "playback/MidiPort.h"
#include "playback/PlaybackState.h"
#include "playback/Sequencer.h"
#include "playback/tests/FakeDevices.h"
#include "playback/tests/ClickSession.h"
#include "testsupport/CapturingLog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <set>
#include <utility>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <vector>

using namespace audiotest;
using namespace playbacktest;

namespace {

// The ruler track's loop button and the time controls need a project; these
// tests also need one with audio: a 12 s click track, a click of 32 samples
// every 0.5 s, and a stand-in MIDI source with a note at every click.
class JackPlayback : public ::testing::Test {
protected:
    void SetUp() override
    {
        recorder = std::make_unique<JackRecorder>();
        if (!recorder->ok())
            GTEST_SKIP() << "no JACK server";
        host.projectDir = dir.path();
        project = clickTrackProject(dir.file("clicks.wav"), [](std::int64_t f) { return f % 22050 < 32; });
        ASSERT_NE(project->getAudioTrack(0), nullptr);

        // Built after the recorder, so its MIDI input is a port to open.
        sequencer = new Sequencer;
        sequencer->setProject(project.get());
        std::string failure;
        ASSERT_TRUE(playIntoRecorder(*sequencer, *recorder, failure)) << failure;
        sequencer->setEventSource([](double start, double duration) {
            std::vector<MidiEvent> events;
            for (int k = static_cast<int>(std::ceil(start / 0.5)); k * 0.5 < start + duration; ++k) {
                MidiEvent on;
                on.kind = MidiEvent::NoteOn;
                on.pitch = static_cast<std::uint8_t>(60 + k % 12);
                on.velocity = 100;
                events.push_back(on);
            }
            for (int k = static_cast<int>(std::ceil((start - 0.1) / 0.5)); k * 0.5 + 0.1 < start + duration; ++k) {
                if (k * 0.5 + 0.1 < start)
                    continue;
                MidiEvent off;
                off.kind = MidiEvent::NoteOff;
                off.pitch = static_cast<std::uint8_t>(60 + k % 12);
                off.velocity = 100;
                events.push_back(off);
            }
            return events;
        });
    }

    void TearDown() override
    {
        if (sequencer)
            sequencer->Close();
        project.reset();
    }

    // The notes the recorder has received up to a marker sent now: one port
    // delivers in order, so everything sent before the marker is among them
    // (unless the recording has a gap).
    std::vector<JackRecorder::Note> notesSentSoFar()
    {
        const JackRecorder::Note marker{0, 0x9f, 127, 1};
        const auto isMarker = [&marker](const JackRecorder::Note& n) {
            return n.status == marker.status && n.pitch == marker.pitch;
        };
        sequencer->sendNoteOn(marker.status & 0x0f, marker.velocity, marker.pitch);
        std::vector<JackRecorder::Note> notes;
        runUntil([&] {
            for (int i = static_cast<int>(notes.size()); i < recorder->notes(); ++i)
                notes.push_back(recorder->note(i));
            return (!notes.empty() && isMarker(notes.back())) || gapInRecording();
        });
        if (!notes.empty() && isMarker(notes.back()))
            notes.pop_back();
        else if (!gapInRecording())
            ADD_FAILURE() << "the marker note never reached the recorder";
        return notes;
    }

    // On a starved machine the server may have gone on without the recorder:
    // notes sent meanwhile are lost, and a test of what arrived can tell
    // nothing.
    bool gapInRecording() const { return recorder->missedPeriods() > 0; }
    static constexpr const char* gapMessage = "the recorder missed periods of the JACK server (a starved machine)";

    TempDir dir;
    FakeHost host;
    std::unique_ptr<Project> project;
    std::unique_ptr<JackRecorder> recorder;
    Sequencer* sequencer = nullptr;
};

// PortAudio over JACK opens the duplex stream, reports its output latency,
// and the scheduler's timer ends the latency wait and runs the clock.
TEST_F(JackPlayback, DuplexStreamOpensAndTheClockRuns)
{
    CapturingLog log;
    sequencer->play();
    EXPECT_TRUE(sequencer->isStreamOpen());
    EXPECT_TRUE(sequencer->hasInput());
    EXPECT_GT(sequencer->getOutputLatency(), 0.0);
    EXPECT_TRUE(runUntil([&] { return sequencer->isPlaying() && sequencer->getTime() > 0.3; }))
        << "state " << sequencer->getState() << ", clock " << sequencer->getTime();
    EXPECT_FALSE(log.hasErrors()) << log.errorsText();
    sequencer->pause();
    EXPECT_FALSE(sequencer->isStreamOpen());
    std::printf("output latency %.4f s\n", sequencer->getOutputLatency());
}

// Stop sends note-offs for the notes that sound, and nothing else: a note
// previewed on channel 4, and whichever note of the schedule had gone out
// without its note-off yet; not the first note, which the schedule has
// switched off already (the stop may come at any later point of the
// schedule). The sweep's note-offs have velocity 0, the schedule's 100.
TEST_F(JackPlayback, StopSwitchesOffTheSoundingNotesOnly)
{
    sequencer->play();
    ASSERT_TRUE(runUntil([&] {
        for (int i = 0; i < recorder->notes(); ++i)
            if (recorder->note(i).status == 0x80 && recorder->note(i).velocity == 100)
                return true;
        return gapInRecording();
    })) << "the schedule's first note-off never arrived";
    sequencer->sendNoteOn(3, 90, 50);
    sequencer->stop();
    const std::vector<JackRecorder::Note> notes = notesSentSoFar();
    if (gapInRecording())
        GTEST_SKIP() << gapMessage;

    using Key = std::pair<int, int>;   // channel, pitch
    std::set<Key> sounding, sweep;
    for (const JackRecorder::Note& n : notes) {
        const Key key{n.status & 0x0f, n.pitch};
        if ((n.status & 0xf0) == 0x80 && n.velocity == 0) {
            EXPECT_TRUE(sweep.insert(key).second) << "switched off twice: " << testing::PrintToString(key);
        } else {
            EXPECT_TRUE(sweep.empty()) << "sent after the sweep: " << testing::PrintToString(key);
            if ((n.status & 0xf0) == 0x90)
                sounding.insert(key);
            else
                sounding.erase(key);
        }
    }
    EXPECT_EQ(sounding.count(Key{3, 50}), 1u);
    EXPECT_EQ(sweep, sounding);
}

// The GUI thread mutes, solos, seeks and changes the rate while the stream
// plays (the ThreadSanitizer build runs this for the data races).
TEST_F(JackPlayback, ModelChangesWhilePlaying)
{
    ProjectTrack* track = project->getAudioTrack(0);
    AudioDataTrack* data = track->getAudioDataTrack();
    sequencer->play();
    for (int step = 0; step < 200; ++step) {
        runFor(50);
        switch (step % 6) {
        case 0: data->toggleMute(); break;
        case 1: project->setSolo(track, true); break;
        case 2: project->setSolo(track, false); break;
        case 3: sequencer->setRate(step % 12 < 6 ? 0.7 : 1.3); break;
        case 4: sequencer->seek(std::fmod(step * 0.37, 8.0)); break;
        default: data->setVolume(step % 2 ? 0.5f : 1.0f); break;
        }
    }
    sequencer->stop();
    EXPECT_FALSE(sequencer->isStreamOpen());
}

// A loop shorter than the stream's output latency plays without seeking:
// the audio wraps at the loop end by itself and the clock follows it, so
// each pass runs the clock through the loop and sends the note at its start
// (pitch 62 at 1 s) once. (The manual clock of SequencerTest counts the
// ticks between wraps, and the sweeps that pause the event loop.)
TEST_F(JackPlayback, ALoopShorterThanTheLatencyDoesNotThrash)
{
    sequencer->setLoop(1.0, 1.05);
    sequencer->seek(1.0);
    const std::uint64_t wrapsBefore = sequencer->getLoopWraps();
    sequencer->play();
    ASSERT_TRUE(sequencer->isStreamOpen());
    ASSERT_GT(sequencer->getOutputLatency(), 0.05);
    const std::uint64_t wanted = 8;
    bool waitedAfterAWrap = false;
    EXPECT_TRUE(runUntil([&] {
        waitedAfterAWrap |= sequencer->getLoopWraps() > wrapsBefore && !sequencer->isPlaying();
        return sequencer->getLoopWraps() - wrapsBefore >= wanted;
    })) << sequencer->getLoopWraps() - wrapsBefore << " wraps";
    sequencer->stop();
    const std::uint64_t wraps = sequencer->getLoopWraps() - wrapsBefore;
    ASSERT_GE(wraps, wanted);
    EXPECT_FALSE(waitedAfterAWrap) << "a wrap sought the loop start";

    const std::vector<JackRecorder::Note> notes = notesSentSoFar();
    if (gapInRecording())
        GTEST_SKIP() << gapMessage;
    std::uint64_t loopStarts = 0;
    for (const JackRecorder::Note& n : notes)
        loopStarts += n.status == 0x90 && n.pitch == 62 && n.velocity == 100;
    // The first pass, from the seek, sends it too.
    EXPECT_GE(loopStarts, wraps + 1);
    EXPECT_LE(loopStarts, wraps + 1);
}

// Closing while playing stops the timer, closes the stream, switches notes
// off and ends PortAudio; no later tick runs (AddressSanitizer would see it).
TEST_F(JackPlayback, CloseWhilePlayingIsClean)
{
    sequencer->play();
    ASSERT_TRUE(runUntil([&] { return sequencer->isPlaying(); }));
    sequencer->sendNoteOn(0, 100, 64);
    sequencer->Close();
    sequencer = nullptr;
    EXPECT_EQ(Sequencer::getCurrent(), nullptr);
    runFor(100);
}

// The live input's pitch: jack_simple_client's first output (a sine of
// 44100 / 200 = 220.5 Hz) into the stream's input reaches the estimate.
TEST_F(JackPlayback, LivePitchOfTheInput)
{
    struct Tone {
        pid_t pid = 0;
        bool start()
        {
            char program[] = "jack_simple_client";
            char* argv[] = {program, nullptr};
            return posix_spawnp(&pid, program, nullptr, nullptr, argv, environ) == 0;
        }
        // A client the busy server refused has given up.
        bool exited()
        {
            if (pid <= 0 || waitpid(pid, nullptr, WNOHANG) != pid)
                return false;
            pid = 0;
            return true;
        }
        ~Tone()
        {
            if (pid > 0) {
                kill(pid, SIGTERM);
                waitpid(pid, nullptr, 0);
            }
        }
    } tone;
    if (!tone.start())
        GTEST_SKIP() << "jack_simple_client not available";
    sequencer->play();
    ASSERT_TRUE(sequencer->hasInput());
    // The client's port exists once it has started.
    ASSERT_TRUE(runUntil([&] {
        if (tone.exited())
            tone.start();
        return recorder->connectPorts("^jack_simple_client:output1$", "^PortAudio[^:]*:in_[0-9]+$");
    }));
    // Blocks that held the tone only in part, or a tone the busy client
    // wrote with gaps, give other estimates meanwhile.
    float pitch = 0.0f;
    EXPECT_TRUE(runUntil([&] {
        pitch = sequencer->getPitch();
        return std::fabs(pitch - 220.5f) <= 1.0f;
    })) << "the estimate was last " << pitch << " Hz";
    sequencer->stop();
}

// A synthesizer started after the program, its port chosen after a first
// Play: the tracks play their own instruments. The first Play, with no port
// to send to, warns once that the MIDI is silent and plays the audio all the
// same; once the port is chosen, every track's program change goes out ahead
// of its notes (melody, bass and the drum channel).
TEST(JackMidiPort, APortChosenAfterPlayingGetsEveryTracksProgram)
{
    TempDir dir;
    FakeHost host;
    host.projectDir = dir.path();
    std::unique_ptr<Project> project = clickTrackProject(dir.file("quiet.wav"), [](std::int64_t) { return false; });
    const struct {
        int channel, program, pitch;
    } tracks[] = {{0, 40, 72}, {1, 33, 40}, {9, 0, 36}};
    for (const auto& t : tracks) {
        ProjectTrack* track = project->addMidiTrack(nullptr, "track");
        ASSERT_NE(track, nullptr);
        MidiDataTrack* data = track->getMidiDataTrack();
        data->setChannel(t.channel);
        data->setProgram(static_cast<unsigned>(t.program));
        data->addNote(0, 0.5, 0.2, static_cast<std::int8_t>(t.pitch), 100, false);
    }

    auto* sequencer = new Sequencer;
    struct Closer {
        Sequencer* sequencer;
        ~Closer() { sequencer->Close(); }
    } closer{sequencer};
    sequencer->setProject(project.get());
    const JackDevices devices = jackDevices();
    if (devices.output < 0)
        GTEST_SKIP() << "no JACK server";
    sequencer->setDevices(devices.input, devices.output);
    ASSERT_FALSE(sequencer->isMidiOk()) << "a MIDI port was open before the synthesizer started";

    CapturingLog log;
    const auto warnings = [&log] {
        int count = 0;
        for (const CapturingLog::Entry& entry : log.entries())
            count += entry.level == wxLOG_Warning && entry.text == MidiPort::noPortMessage;
        return count;
    };
    sequencer->play();
    EXPECT_EQ(warnings(), 1);
    // Past the notes: the tracks have been asked for them (and so for their
    // program changes) with no port to send them to.
    EXPECT_TRUE(runUntil([&] { return sequencer->isPlaying() && sequencer->getTime() > 1.0; }))
        << "state " << sequencer->getState() << ", clock " << sequencer->getTime();
    sequencer->stop();
    sequencer->play();
    sequencer->stop();
    EXPECT_EQ(warnings(), 1);

    auto recorder = std::make_unique<JackRecorder>();
    ASSERT_TRUE(recorder->ok());
    std::string failure;
    ASSERT_TRUE(playIntoRecorder(*sequencer, *recorder, failure)) << failure;
    sequencer->seek(0.0);
    recorder->reset();
    sequencer->play();
    EXPECT_TRUE(runUntil([&] { return sequencer->isPlaying() && sequencer->getTime() > 1.0; }))
        << "state " << sequencer->getState() << ", clock " << sequencer->getTime();
    sequencer->stop();
    // One port delivers in order: once a marker sent now has arrived, so has
    // all that went before, unless the server went on without the recorder.
    sequencer->sendNoteOn(15, 1, 127);
    const auto arrived = [&recorder](unsigned char status, unsigned char data1) {
        for (int i = 0; i < recorder->messages(); ++i)
            if (recorder->message(i).status == status && recorder->message(i).data1 == data1)
                return i;
        return -1;
    };
    const bool gap = !runUntil([&] { return arrived(0x9f, 127) >= 0; }) || recorder->missedPeriods() > 0;

    std::vector<std::pair<int, int>> order;   // of each track: its program change, its note
    for (const auto& t : tracks)
        order.emplace_back(arrived(static_cast<unsigned char>(0xC0 | t.channel), static_cast<unsigned char>(t.program)),
                           arrived(static_cast<unsigned char>(0x90 | t.channel), static_cast<unsigned char>(t.pitch)));
    const bool complete =
        std::all_of(order.begin(), order.end(), [](const auto& o) { return o.first >= 0 && o.second >= 0; });
    if (gap && !complete)
        GTEST_SKIP() << "the recorder missed periods of the JACK server (a starved machine)";
    for (std::size_t k = 0; k < order.size(); ++k) {
        EXPECT_GE(order[k].first, 0) << "no program " << tracks[k].program << " on channel " << tracks[k].channel;
        EXPECT_LT(order[k].first, order[k].second) << "channel " << tracks[k].channel;
    }
    EXPECT_EQ(recorder->message(0).status & 0xf0, 0xC0) << "the first message is no program change";
    EXPECT_EQ(warnings(), 1);
}

// The scheduler's timer events arrive through the toolkit's event loop.
TEST(SequencerTimer, TicksArriveThroughTheEventLoop)
{
    auto* sequencer = new ManualSequencer(std::make_shared<FakeMidi::Shared>());
    sequencer->play();
    const int before = sequencer->streamTimeReads;
    EXPECT_TRUE(runUntil([&] { return sequencer->streamTimeReads - before >= 10; }));
    sequencer->Close();
}

} // namespace
