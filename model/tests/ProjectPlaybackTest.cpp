#include "model/AudioDataTrack.h"
#include "model/AudioLibObject.h"
#include "model/AudioSegment.h"
#include "model/MeterResult.h"
#include "model/Project.h"

#include "model/tests/AudioTestFiles.h"
#include "model/tests/FakeViews.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace audiotest;

namespace {

// The main window whose sequencer seeks back into the project, as the real one does.
class SeekingHost : public FakeHost {
public:
    void seekSequencer(double seconds) override
    {
        FakeHost::seekSequencer(seconds);
        if (Project* project = Project::getCurrent())
            project->setPlayPosition(seconds, -1.0);
    }
};

// A project with audio tracks whose samples are constants, imported from WAV
// files, so the mixed sum shows which tracks sounded.
class Playback : public ::testing::Test {
protected:
    Playback()
    {
        host.projectDir = dir.path();
        project = std::make_unique<Project>();
        project->addRulerTrack();
    }

    // A mono track of frames samples of value, left only at volume 1.
    ProjectTrack* addTrack(std::int16_t value, std::int64_t frames)
    {
        const std::string path = dir.file("t" + std::to_string(count++) + ".wav");
        writeWav(path, 1, 44100, frames, [value](int, std::int64_t) { return value; });
        ProjectTrack* track = project->importAudio(path);
        track->getAudioDataTrack()->setPan(0.0f);
        track->getAudioDataTrack()->setVolume(1.0f);
        return track;
    }

    // The left sum of one block, in sample units.
    std::vector<double> mixBlock(unsigned position, int frames)
    {
        std::vector<float> left(frames, 0.0f), right(frames, 0.0f);
        project->mixAudio(position, frames, left.data(), right.data());
        std::vector<double> sums;
        for (float l : left)
            sums.push_back(std::round(l * 32767.0));
        return sums;
    }

    TempDir dir;
    SeekingHost host;
    std::unique_ptr<Project> project;
    int count = 0;
};

} // namespace

TEST_F(Playback, SoloAndMuteTable)
{
    ProjectTrack* a = addTrack(1000, 4096);
    ProjectTrack* b = addTrack(100, 4096);
    ProjectTrack* c = addTrack(10, 4096);
    struct Step {
        const char* what;
        void (*apply)(Project&, ProjectTrack*, ProjectTrack*, ProjectTrack*);
        double sum;
    };
    // Applied in order; each row's sum is the first sample of the next block.
    const Step steps[] = {
        {"nothing soloed: all sound", [](Project&, ProjectTrack*, ProjectTrack*, ProjectTrack*) {}, 1110},
        {"solo a", [](Project& p, ProjectTrack* a, ProjectTrack*, ProjectTrack*) { p.setSolo(a, true); }, 1000},
        {"solo b too", [](Project& p, ProjectTrack*, ProjectTrack* b, ProjectTrack*) { p.setSolo(b, true); }, 1100},
        {"mute a, soloed", [](Project&, ProjectTrack* a, ProjectTrack*, ProjectTrack*) { a->getAudioDataTrack()->toggleMute(); }, 100},
        {"solo a off", [](Project& p, ProjectTrack* a, ProjectTrack*, ProjectTrack*) { p.setSolo(a, false); }, 100},
        {"solo b off: solo mode ends", [](Project& p, ProjectTrack*, ProjectTrack* b, ProjectTrack*) { p.setSolo(b, false); }, 110},
        {"unmute a", [](Project&, ProjectTrack* a, ProjectTrack*, ProjectTrack*) { a->getAudioDataTrack()->toggleMute(); }, 1110},
        {"solo c", [](Project& p, ProjectTrack*, ProjectTrack*, ProjectTrack* c) { p.setSolo(c, true); }, 10},
        {"remove c, soloed", [](Project& p, ProjectTrack*, ProjectTrack*, ProjectTrack* c) { p.removeTrack(c); }, 1100},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.apply(*project, a, b, c);
        EXPECT_EQ(mixBlock(0, 16)[0], step.sum);
    }
}

TEST_F(Playback, ALongerTrackFillsTheBlockWhereAShorterEnds)
{
    addTrack(1000, 5000);
    addTrack(10, 4196);
    const std::vector<double> sums = mixBlock(4096, 4096);
    EXPECT_EQ(sums[0], 1010);
    EXPECT_EQ(sums[99], 1010);
    EXPECT_EQ(sums[100], 1000);
    EXPECT_EQ(sums[903], 1000);
    EXPECT_EQ(sums[904], 0);
}

TEST_F(Playback, BusyModelGivesSilence)
{
    addTrack(1000, 4096);
    std::vector<float> left(64, 0.0f), right(64, 0.0f);
    {
        std::lock_guard<std::mutex> busy(project->mixLock);
        std::thread audio([&] { project->mixAudio(0, 64, left.data(), right.data()); });
        audio.join();
    }
    EXPECT_EQ(left[0], 0.0f);
    EXPECT_EQ(mixBlock(0, 64)[0], 1000);
}

TEST_F(Playback, SoloEndsWithItsProject)
{
    ProjectTrack* a = addTrack(1000, 4096);
    project->setSolo(a, true);
    project.reset();
    project = std::make_unique<Project>();
    project->addRulerTrack();
    addTrack(100, 4096);
    EXPECT_EQ(mixBlock(0, 16)[0], 100);
}

TEST_F(Playback, PlayPositionPassesBarsAndStopsAtTheEnd)
{
    addTrack(1000, 44100 * 10);   // the project is 10 s long
    auto* meter = new MeterResult;
    meter->bars = new std::vector<double>{0.0, 2.0, 4.0};
    project->setMeter(meter);
    FakeTrack* shown = host.owned.back().get();
    FakeTrack* hidden = host.owned.front().get();
    hidden->shown = false;

    struct Step {
        double seconds;
        bool barPassed;
    };
    // Both ends of the step count: a bar at the previous position counts again.
    const Step steps[] = {{1.9, true}, {2.0, true}, {2.1, true}, {2.2, false}, {1.0, false}, {4.0, true}};
    // The first step passes the bar at 0, where the position starts.
    for (const Step& step : steps) {
        SCOPED_TRACE(step.seconds);
        project->setPlayPosition(step.seconds, 440.0);
        EXPECT_EQ(project->isBarPassed(), step.barPassed);
        EXPECT_DOUBLE_EQ(project->getPlayPosition(), step.seconds);
        EXPECT_DOUBLE_EQ(shown->cursorSeconds, step.seconds);
        EXPECT_DOUBLE_EQ(shown->cursorPitch, 440.0);
    }
    EXPECT_DOUBLE_EQ(hidden->cursorSeconds, -1.0) << "hidden rows keep their cursor";

    project->setPlayPosition(10.5, 440.0);
    EXPECT_EQ(host.seeks, std::vector<double>{0.0});
    EXPECT_EQ(host.stopCalls, 1);
    EXPECT_DOUBLE_EQ(project->getPlayPosition(), 0.0);
    EXPECT_DOUBLE_EQ(shown->cursorSeconds, 0.0);
    EXPECT_DOUBLE_EQ(shown->cursorPitch, -1.0);
}

// Mixes on a second thread, as the audio callback does, while this thread
// imports, removes, mutes, solos and changes volume and pan. Run under
// ThreadSanitizer (-DKORBELT_TSAN=ON) it proves the locking; in other builds it
// checks that nothing crashes and the mix stays finite.
TEST_F(Playback, MixingWhileTheModelChanges)
{
    writeWav(dir.file("stereo.wav"), 2, 44100, 44100);
    addTrack(1000, 44100);
    std::atomic<bool> done{false};
    std::atomic<int> blocks{0};
    std::atomic<bool> finite{true};
    std::thread audio([&] {
        std::vector<float> left(4096), right(4096);
        unsigned position = 0;
        while (!done.load()) {
            std::fill(left.begin(), left.end(), 0.0f);
            std::fill(right.begin(), right.end(), 0.0f);
            project->mixAudio(position, 4096, left.data(), right.data());
            for (int i = 0; i < 4096; ++i)
                if (!std::isfinite(left[i]) || !std::isfinite(right[i]))
                    finite = false;
            position = (position + 4096) % 44100;
            ++blocks;
            // A real callback comes every 93 ms; a short pause keeps the GUI
            // side from starving on the lock the loop would otherwise hog.
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });

    for (int round = 0; round < 20; ++round) {
        ProjectTrack* track = project->importAudio(dir.file("stereo.wav"));
        AudioDataTrack* data = track->getAudioDataTrack();
        data->toggleMute();
        data->setVolume(0.5f);
        data->setPan(0.25f);
        project->setSolo(track, true);
        data->moveSegment(0, 0.01);
        project->setSolo(track, false);
        data->toggleMute();
        if (round % 3 == 0)
            data->normalize();
        if (round % 2 == 0)
            project->removeTrack(track);
        // Each new track grows the list the callback walks: 2,000 of them let
        // the vector move many times while the mixing thread runs.
        for (int k = 0; k < 100; ++k)
            ASSERT_NE(project->createAudioTrack(), nullptr);
    }
    // Let the audio thread run a few more blocks over what is left.
    const int seen = blocks.load();
    while (blocks.load() < seen + 3)
        std::this_thread::yield();
    done = true;
    audio.join();
    EXPECT_TRUE(finite.load());
}

TEST_F(Playback, MidiEventsComeFromTheAudibleMidiTracks)
{
    ProjectTrack* lead = project->addMidiTrack(nullptr, "Lead");
    ProjectTrack* bass = project->addMidiTrack(nullptr, "Bass");
    lead->getMidiDataTrack()->addNote(0, 1.001, 0.5, 60, 100, false);
    bass->getMidiDataTrack()->addNote(0, 1.002, 0.5, 40, 100, false);
    auto pitches = [this] {
        std::vector<int> found;
        for (const MidiEvent& e : project->getMidiEvents(1.0, 0.006))
            found.push_back(e.kind == MidiEvent::ProgramChange ? -1 - e.channel : e.pitch);
        return found;
    };
    // Each track's program change goes first, once, on its own channel.
    EXPECT_EQ(pitches(), (std::vector<int>{-1, 60, -2, 40}));
    EXPECT_EQ(pitches(), (std::vector<int>{60, 40}));
    project->setSolo(bass, true);
    EXPECT_EQ(pitches(), (std::vector<int>{40}));
    project->setSolo(bass, false);
    lead->getMidiDataTrack()->mute();
    EXPECT_EQ(pitches(), (std::vector<int>{40}));
}
