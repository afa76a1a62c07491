// The engine on real devices: PortAudio over the JACK dummy server and RtMidi
// on JACK, recorded by the test's own JACK client on the server's frame
// clock. Skipped when no JACK server runs.

#include "model/AudioDataTrack.h"
#include "model/MidiEvent.h"
#include "model/MixLock.h"
#include "model/Project.h"
#include "model/tests/AudioTestFiles.h"
#include "model/tests/FakeViews.h"
#include "playback/Sequencer.h"
#include "playback/tests/FakeDevices.h"
#include "playback/tests/JackRecorder.h"
#include "playback/tests/JackSession.h"
#include "testsupport/CapturingLog.h"

#include <gtest/gtest.h>
#include <wx/stopwatch.h>

#include <cmath>
#include <cstdio>
#include <memory>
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
        project = std::make_unique<Project>();
        project->addRulerTrack();
        const std::string path = dir.file("clicks.wav");
        writeWav(path, 1, 44100, 44100 * 12, [](int, std::int64_t f) -> std::int16_t {
            return (f % 22050) < 32 ? 30000 : 0;
        });
        ProjectTrack* track = project->importAudio(path);
        track->getAudioDataTrack()->setPan(0.0f);
        track->getAudioDataTrack()->setVolume(1.0f);

        // Built after the recorder, so its MIDI input is a port to open.
        sequencer = new Sequencer;
        sequencer->setProject(project.get());
        const JackDevices devices = jackDevices();
        ASSERT_GE(devices.output, 0) << "PortAudio lists no JACK device";
        sequencer->setDevices(devices.input, devices.output);
        const wxArrayString ports = sequencer->getMidiOutputNames();
        for (std::size_t i = 0; i < ports.size(); ++i)
            if (ports[i].Contains("korbelt-recorder:midi_in"))
                sequencer->selectMidiOutput(static_cast<std::uint8_t>(i));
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

    TempDir dir;
    FakeHost host;
    std::unique_ptr<Project> project;
    std::unique_ptr<JackRecorder> recorder;
    Sequencer* sequencer = nullptr;
};

// PortAudio over JACK opens the duplex stream, reports its output latency,
// and the scheduler's timer ends the latency wait.
TEST_F(JackPlayback, DuplexStreamOpensAndTheClockRuns)
{
    CapturingLog log;
    sequencer->play();
    EXPECT_TRUE(sequencer->isStreamOpen());
    EXPECT_TRUE(sequencer->hasInput());
    EXPECT_GT(sequencer->getOutputLatency(), 0.0);
    runFor(1000);
    EXPECT_TRUE(sequencer->isPlaying());
    EXPECT_GT(sequencer->getTime(), 0.3);
    EXPECT_FALSE(log.hasErrors()) << log.errorsText();
    sequencer->pause();
    EXPECT_FALSE(sequencer->isStreamOpen());
    std::printf("output latency %.4f s\n", sequencer->getOutputLatency());
}

// Stop sends note-offs for the notes that sound, and nothing else.
TEST_F(JackPlayback, StopSwitchesOffTheSoundingNotesOnly)
{
    sequencer->play();
    runFor(300);
    sequencer->sendNoteOn(3, 90, 50);
    runFor(100);
    recorder->reset();
    sequencer->stop();
    runFor(100);
    std::vector<int> offs;
    for (int i = 0; i < recorder->notes(); ++i)
        if ((recorder->note(i).status & 0xf0) == 0x80)
            offs.push_back(recorder->note(i).status << 8 | recorder->note(i).pitch);
    EXPECT_EQ(offs, (std::vector<int>{0x83 << 8 | 50}));
}

// The GUI thread mutes, solos, seeks and changes the rate while the stream
// plays (the ThreadSanitizer build runs this for the data races).
TEST_F(JackPlayback, ModelChangesWhilePlaying)
{
    ProjectTrack* track = project->getAudioTrack(0);
    AudioDataTrack* data = track->getAudioDataTrack();
    sequencer->play();
    wxStopWatch watch;
    int step = 0;
    while (watch.Time() < 10000) {
        runFor(50);
        switch (step++ % 6) {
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

// A loop shorter than the stream's output latency plays without seeking on
// every tick (the manual clock of SequencerTest counts the wraps), and the
// event loop keeps turning.
TEST_F(JackPlayback, ALoopShorterThanTheLatencyDoesNotThrash)
{
    sequencer->setLoop(1.0, 1.05);
    sequencer->seek(1.0);
    sequencer->play();
    wxStopWatch watch;
    int turns = 0;
    while (watch.Time() < 2000) {
        runFor(5);
        ++turns;
        // A wait that ends before the callback reports (a late callback)
        // leaves the clock ahead, and the lock then sets it back to the audio,
        // up to the output latency less a block below the start: one JACK
        // period and a tick.
        EXPECT_GE(sequencer->getTime(), 1.0 - 0.03);
        EXPECT_LT(sequencer->getTime(), 1.05 + 0.2);
    }
    EXPECT_TRUE(sequencer->isStreamOpen());
    EXPECT_GT(turns, 100);
    sequencer->stop();
}

// Closing while playing stops the timer, closes the stream, switches notes
// off and ends PortAudio; no later tick runs (AddressSanitizer would see it).
TEST_F(JackPlayback, CloseWhilePlayingIsClean)
{
    sequencer->play();
    runFor(500);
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
    char program[] = "jack_simple_client";
    char* argv[] = {program, nullptr};
    pid_t tone = 0;
    if (posix_spawnp(&tone, program, nullptr, nullptr, argv, environ) != 0)
        GTEST_SKIP() << "jack_simple_client not available";
    sequencer->play();
    ASSERT_TRUE(sequencer->hasInput());
    bool connected = false;
    for (int attempt = 0; attempt < 40 && !connected; ++attempt) {
        runFor(50);
        connected = recorder->connectPorts("^jack_simple_client:output1$", "^PortAudio[^:]*:in_[0-9]+$");
    }
    EXPECT_TRUE(connected);
    runFor(1500);
    EXPECT_NEAR(sequencer->getPitch(), 220.5f, 1.0f);
    sequencer->stop();
    kill(tone, SIGTERM);
    waitpid(tone, nullptr, 0);
}

// The scheduler's timer events arrive through the toolkit's event loop.
TEST(SequencerTimer, TicksArriveThroughTheEventLoop)
{
    auto* sequencer = new ManualSequencer(std::make_shared<FakeMidi::Shared>());
    sequencer->play();
    const int before = sequencer->streamTimeReads;
    runFor(200);
    EXPECT_GE(sequencer->streamTimeReads - before, 10);
    sequencer->Close();
}

} // namespace
