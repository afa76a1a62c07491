/*
 * Runs the Project model against the fixture's project and fake host, which records time scales,
 * rows, layout calls and logged text. Each test drives the project through its public calls and
 * checks the results: length, which project is current, the active track and ruler, sync choices,
 * row heights, MIDI channel use, track lookup and removal, solo mixing, span recovery, view
 * changes and chord tracks. Tests that need a second project build it with std::make_unique, so
 * they control the order in which projects are destroyed.
 */
#include "model/tests/ProjectFixture.h"

#include "model/AudioLibObject.h"
#include "model/AudioSegment.h"

#include <stdexcept>

namespace {

// An empty subclass, so that each TEST_F below gets the fixture's project, host and log afresh.
class ProjectTest : public ProjectFixture {};

TEST_F(ProjectTest, ANewProjectIsSixtySecondsUntilItsLengthIsComputed)
{
    EXPECT_EQ(project.get(), Project::getCurrent());
    EXPECT_EQ(60.0, project->getLength());
    ASSERT_FALSE(host.timeScales.empty());
    EXPECT_EQ(60.0, host.timeScales.back().length);
    // The fixture's project holds only its ruler track, so the computed length is 0, and the
    // host's newest time scale follows the project down from 60.
    project->updateLength();
    EXPECT_EQ(0.0, project->getLength());
    EXPECT_EQ(0.0, host.timeScales.back().length);
}

TEST_F(ProjectTest, TheCurrentProjectIsTheOneMadeLastAndIsClearedWithIt)
{
    auto second = std::make_unique<Project>();
    EXPECT_EQ(second.get(), Project::getCurrent());
    EXPECT_NE(project->getSerial(), second->getSerial());
    // Destroying the current project clears the pointer rather than passing it back to the older
    // project, which still exists.
    second.reset();
    EXPECT_EQ(nullptr, Project::getCurrent());
    auto third = std::make_unique<Project>();
    project.reset();   // not the current one: the pointer stays
    EXPECT_EQ(third.get(), Project::getCurrent());
}

TEST_F(ProjectTest, TheFirstRulerTrackIsActiveAndOwnsTheActiveRuler)
{
    EXPECT_EQ(row(0), project->getActiveTrack());
    EXPECT_EQ(row(0)->ruler, project->getActiveRuler());
    // The single layout call is the one made while the fixture was set up; none of the getters
    // above adds another.
    EXPECT_EQ(1, host.layoutCalls);
    // The choices are "No sync" followed by the names of the ruler tracks.
    EXPECT_EQ((std::vector<std::string>{"No sync", "Ruler"}), row(0)->syncChoices);
}

TEST_F(ProjectTest, SyncChoicesLeaveOutSyncedRulers)
{
    project->addRulerTrack();
    row(1)->synced = true;
    project->addRulerTrack();
    // The second ruler is synced, so it is left out and the list goes from "Ruler" to "Ruler 3".
    // The third row has the same list, which includes its own name.
    EXPECT_EQ((std::vector<std::string>{"No sync", "Ruler", "Ruler 3"}), row(0)->syncChoices);
    EXPECT_EQ(row(0)->syncChoices, row(2)->syncChoices);
}

// The cases fit ten pixels per pitch in the range, held between 100 and 350. For 60..80, 21
// pitches give 210. A single pitch gets 350, as no notes does, and not the 100 that the rule would
// give.
TEST(ProjectHeightRule, RowHeightFollowsTheNoteRange)
{
    struct Case {
        int low, high, height;
    };
    const Case cases[] = {
        {-1, -1, 350},   // no notes
        {60, 60, 350},   // one pitch
        {60, 64, 100},   // v = 50
        {60, 69, 100},   // v = 100 is the first value kept
        {60, 80, 210},
        {60, 94, 350},   // v = 350
        {40, 80, 350},   // v = 410
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.height, Project::heightForPitchRange(c.low, c.high)) << c.low << ".." << c.high;
}

TEST_F(ProjectTest, MidiChannelsSkipTheDrumChannelAndRunOut)
{
    auto fresh = std::make_unique<Project>();
    std::vector<int> channels;
    for (int i = 0; i < 16; ++i)
        channels.push_back(fresh->allocateMidiChannel());
    // Sixteen requests give fifteen channels and then -1. Channel 9 is never handed out, so the
    // free channels run out one request early.
    EXPECT_EQ((std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 14, 15, -1}), channels);
    fresh->releaseMidiChannel(3);
    // The released channel comes back on the next request, ahead of any other.
    EXPECT_EQ(3, fresh->allocateMidiChannel());
    EXPECT_THROW(fresh->releaseMidiChannel(16), std::out_of_range);
    EXPECT_THROW(fresh->releaseMidiChannel(-1), std::out_of_range);
}

TEST_F(ProjectTest, AMidiDataTrackTakesItsChannelFromTheProjectAndGivesItBack)
{
    {
        MidiDataTrack first;
        MidiDataTrack second;
        // The channels come from the current project, the fixture's, which has handed out none
        // yet.
        EXPECT_EQ(0, first.getChannel());
        EXPECT_EQ(1, second.getChannel());
    }
    MidiDataTrack again;
    // Leaving the block destroyed both tracks, which returned channels 0 and 1, so a new track
    // gets 0 again.
    EXPECT_EQ(0, again.getChannel());
}

TEST_F(ProjectTest, MidiTracksAreFoundByKindAndName)
{
    ProjectTrack* audio = project->createAudioTrack();
    ProjectTrack* lead = project->addMidiTrack(nullptr, "Lead");
    ProjectTrack* twin = project->addMidiTrack(nullptr, "Lead");
    // MIDI tracks are indexed among MIDI tracks only, in the order they were added. An index past
    // the last one throws and does not return null.
    EXPECT_EQ(lead, project->getMidiTrack(0));
    EXPECT_EQ(twin, project->getMidiTrack(1));
    EXPECT_THROW(project->getMidiTrack(2), std::out_of_range);
    EXPECT_EQ(lead->getMidiDataTrack(), project->getMidiDataTrack(0));
    EXPECT_EQ(audio, project->getAudioTrack(0));
    EXPECT_THROW(project->getAudioTrack(1), std::out_of_range);
    // The lookup is case-sensitive, and with duplicate names it returns the first match.
    EXPECT_EQ(lead, project->findTrack("Lead"));
    EXPECT_EQ(nullptr, project->findTrack("lead"));
    EXPECT_EQ((std::vector<std::string>{"Lead", "Lead"}), project->getMidiTrackNames());
    EXPECT_EQ((std::vector<std::string>{"audio track"}), project->getAudioTrackNames());
    // All track names follow row order, starting with the fixture's ruler.
    EXPECT_EQ((std::vector<std::string>{"Ruler", "audio track", "Lead", "Lead"}), project->getTrackNames());
    // A new MIDI track without notes is 350 pixels high, takes its name and is active.
    EXPECT_EQ(350, row(2)->preferredHeight);
    EXPECT_EQ("Lead", lead->getMidiDataTrack()->getName());
    // The track added last becomes the active one.
    EXPECT_EQ(twin, project->getActiveTrack());
}

TEST_F(ProjectTest, RemovingTheActiveMidiTrackActivatesTheFirstRulerTrack)
{
    ProjectTrack* lead = project->addMidiTrack(nullptr, "Lead");
    ASSERT_EQ(lead, project->getActiveTrack());
    // The log is cleared so that the check below sees only what the removal wrote.
    log.clear();
    project->removeTrack(lead);
    // Removing the active track makes the first ruler track active again.
    EXPECT_EQ(row(0), project->getActiveTrack());
    EXPECT_THROW(project->getMidiDataTrack(0), std::out_of_range);
    EXPECT_EQ(1u, project->getTracks().size());
    EXPECT_EQ(1u, host.rows.size());
    EXPECT_TRUE(log.contains("Project::removeTrack erased track."));
}

TEST_F(ProjectTest, RemovingATrackOutsideTheProjectRemovesOnlyItsRow)
{
    // The host makes this row itself, so the project never holds the track.
    FakeTrack* stranger = host.make(TrackKind::Midi, "stranger");
    log.clear();
    // The first removal finds the host's row and takes it away. The project erases nothing and
    // logs no error.
    project->removeTrack(stranger);
    EXPECT_EQ(1u, host.rows.size());
    EXPECT_FALSE(log.contains("erased"));
    EXPECT_FALSE(log.hasErrors());
    // Without a row the main window reports it; the project still logs nothing.
    project->removeTrack(stranger);
    EXPECT_TRUE(log.contains("MainFrame::removeTrack couldn't find track.", wxLOG_Error));
    EXPECT_FALSE(log.contains("erased"));
}

// An audio track whose samples are all `value`.
class ConstantAudio {
public:
    ConstantAudio(ProjectTrack* track, std::int16_t value)
        : store(true)
    {
        store.allocate(64);
        store.fill(0, value, 64);
        // The segment covers every sample in the store, 0 to 64.
        segment = std::make_unique<AudioSegment>(&store, 0, 64);
        track->getAudioDataTrack()->addSegment(segment.get(), 0.0, 44100);
    }

    // Declared before the segment, so it is destroyed after the segment that points into it.
    AudioLibObject store;
    std::unique_ptr<AudioSegment> segment;
};

// Mixes four frames from the start and returns the first left sample, which is enough because each
// source is constant.
float mixedLeft(Project& project)
{
    float left[4] = {};
    float right[4] = {};
    project.mixAudio(0, 4, left, right);
    return left[0];
}

TEST_F(ProjectTest, RemovingASoloedTrackEndsItsSolo)
{
    ProjectTrack* soloed = project->createAudioTrack();
    ProjectTrack* other = project->createAudioTrack();
    ConstantAudio soloedAudio(soloed, 1000);
    ConstantAudio otherAudio(other, 2000);
    const float both = mixedLeft(*project);
    project->setSolo(soloed, true);
    const float soloOnly = mixedLeft(*project);
    // While one track is soloed the other is not heard, so the mix drops below the sum of both
    // tracks but stays above zero.
    EXPECT_LT(soloOnly, both);
    EXPECT_GT(soloOnly, 0.0f);

    project->removeTrack(soloed);
    const float afterRemoval = mixedLeft(*project);
    EXPECT_GT(afterRemoval, 0.0f);
    // After the removal only the other track plays. Its level equals both minus the soloed track,
    // which shows the solo ended with the removal.
    EXPECT_NEAR(both - soloOnly, afterRemoval, 1e-6);
    // Removing the tracks' data before the stores they play.
    host.owned.clear();
}

TEST_F(ProjectTest, ANegativeSpanIsRecoveredToTheFirstTenSeconds)
{
    FakeRuler* ruler = row(0)->ruler;
    // A span lying wholly before zero.
    ruler->start = -5.0;
    ruler->end = -1.0;
    host.timeScales.clear();
    project->updateLength();
    // The host gets two time scales: first the recovered span 0..10, then -5..5.
    ASSERT_EQ(2u, host.timeScales.size());
    EXPECT_EQ(0.0, host.timeScales[0].start);
    EXPECT_EQ(10.0, host.timeScales[0].end);
    EXPECT_EQ(-5.0, host.timeScales[1].start);
    EXPECT_EQ(5.0, host.timeScales[1].end);
    EXPECT_EQ(0.0, ruler->start);
    EXPECT_EQ(10.0, ruler->end);
    EXPECT_TRUE(log.contains("fishy setspan request"));
    EXPECT_TRUE(log.contains("attempting to recover"));
}

TEST_F(ProjectTest, ViewOperationsMoveTheActiveRulerAndNeedAnActiveTrack)
{
    // The view start moves while the length of 10 is kept, so 7 gives 7..17.
    project->setViewStart(7.0);
    EXPECT_EQ(7.0, row(0)->ruler->start);
    EXPECT_EQ(17.0, row(0)->ruler->end);
    host.timeScales.clear();
    // The length is counted from the current start: 7 + 4.5 = 11.5. The host receives exactly one
    // time scale for the change.
    project->setViewLength(4.5);
    EXPECT_EQ(11.5, row(0)->ruler->end);
    ASSERT_EQ(1u, host.timeScales.size());
    EXPECT_EQ(7.0, host.timeScales[0].start);
    EXPECT_EQ(11.5, host.timeScales[0].end);

    project->addRulerTrack();
    // Every ruler gets start + length = 2 + 3 = 5 as its end.
    project->setRulerSpans(2.0, 3.0);
    EXPECT_EQ(5.0, row(0)->ruler->end);
    EXPECT_EQ(5.0, row(1)->ruler->end);

    // A project with no tracks has no active track, so both view calls must return without doing
    // anything.
    Project bare;
    bare.setViewStart(3.0);
    bare.setViewLength(3.0);
    EXPECT_EQ(nullptr, bare.getActiveTrack());
}

TEST_F(ProjectTest, AChordTrackRefusesIllegalChordsAndClampsNegativeTimes)
{
    // Entries 24 and -1 are logged as illegal, and -3 is a negative entry. The 27 pitches give
    // three for each of the nine entries.
    const std::vector<float> chords{0, 1, 2, 24, -3, 4, -1, 5, 6};
    const std::vector<float> pitches(27, 60.0f);
    std::unique_ptr<MidiDataTrack> data(CreateChordTrack(chords, pitches));
    // The new data track is the project's first MIDI data track, even though no window holds it.
    EXPECT_EQ(data.get(), project->getMidiDataTrack(0));
    EXPECT_TRUE(log.contains("CreateChordTrack:: illegal chordindex 24", wxLOG_Error));
    EXPECT_TRUE(log.contains("CreateChordTrack:: illegal chordindex -1", wxLOG_Error));
    // Three entries with one pitch run past the pitches, and the call throws instead of reading
    // past them.
    EXPECT_THROW(CreateChordTrack({0, 1, 2}, {60.0f}), std::out_of_range);
    project->rebuildTrackLists();   // the windowless data track leaves the lists
}

} // namespace
