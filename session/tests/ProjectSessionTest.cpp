// The project session without a window: fake rows and prompts stand in for
// the main window, fake track views (FakeHost) for the track windows.

#include "analysis/MeterAnalyses.h"
#include "model/AudioDataTrack.h"
#include "model/MeterResult.h"
#include "model/Project.h"
#include "model/ProjectFile.h"
#include "model/tests/AudioTestFiles.h"
#include "model/tests/FakeViews.h"
#include "playback/Sequencer.h"
#include "session/ProjectSession.h"
#include "session/SessionPrompts.h"
#include "session/SessionRows.h"
#include "testsupport/CapturingLog.h"

#include <gtest/gtest.h>
#include <wx/event.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// The rows of the main window: FakeHost makes them, a load hands them over;
// destroying them frees both kinds. Every call is logged, with what the
// session had torn down at that moment.
class FakeRows : public SessionRows {
public:
    // Keeps a reference, not a copy: rowTracks and destroyRows act on the same host.rows that
    // FakeHost fills, so a save stores exactly the tracks the fake track views made.
    explicit FakeRows(FakeHost& host) : host(host) {}
    // The fixture destroys the session first, and its closeProject already calls destroyRows; this
    // second call clears lists that are empty by then. host is declared before rows, so it is
    // still alive here.
    ~FakeRows() override { destroyRows(); }

    std::vector<ProjectTrack*> rowTracks() const override { return host.rows; }
    void showLoadedRows(const std::vector<ProjectTrack*>& tracks) override
    {
        calls.push_back("showLoadedRows");
        for (ProjectTrack* track : tracks) {
            // The rows own what a load built, through unique_ptr, while host.rows only lists them.
            // destroyRows clears both, so loaded tracks are freed when the rows go.
            loaded.emplace_back(track);
            host.rows.push_back(track);
        }
    }
    void destroyRows() override
    {
        calls.push_back("destroyRows");
        // The hook runs before anything is cleared, so a test sees the session's state while the
        // rows still exist.
        if (onDestroy)
            onDestroy();
        host.rows.clear();
        host.owned.clear();
        loaded.clear();
    }
    // Tests compare these exact strings against calls.back() and against the full call sequence.
    void projectOpened(bool wasLoaded) override { calls.push_back(wasLoaded ? "opened loaded" : "opened new"); }
    void projectClosing() override
    {
        calls.push_back("closing");
        // closeProject calls this before it closes the sequencer, so the hook observes the state
        // between cancelling the analyses and the rest of the teardown.
        if (onClosing)
            onClosing();
    }
    void audioAvailable() override { calls.push_back("audioAvailable"); }

    FakeHost& host;
    std::vector<std::unique_ptr<ProjectTrack>> loaded;
    std::vector<std::string> calls;
    std::function<void()> onClosing;
    std::function<void()> onDestroy;
};

// Scripted answers; counts what was asked.
class FakePrompts : public SessionPrompts {
public:
    SaveAnswer askSaveChanges(bool canCancel) override
    {
        // Counts every save question and keeps the last canCancel, so tests can check whether the
        // session asked and how.
        ++saveQuestions;
        lastCanCancel = canCancel;
        return saveAnswer;
    }
    bool askReplace(const std::string& path) override
    {
        // Records each path in order, so a test can check which final name, extension included,
        // was asked about.
        replaceQuestions.push_back(path);
        return replace;
    }
    std::string chooseFile(FileKind kind) override
    {
        ++fileChoosers;
        // operator[] yields an empty string for a kind with no scripted file, which the session
        // reads as a cancelled chooser.
        return files[kind];
    }
    // The title and names are ignored. The session asks this only when there is more than one
    // audio track.
    int chooseAudioTrack(const std::string&, const std::vector<std::string>&) override { return trackChoice; }
    bool chooseMeterAnalysis() override { return meterAnalysis; }

    // With the default answers a test that scripts nothing cancels the save question, refuses
    // every replacement and declines the analysis.
    SaveAnswer saveAnswer = SaveAnswer::Cancel;
    bool replace = false;
    std::map<FileKind, std::string> files;
    int trackChoice = 0;
    bool meterAnalysis = false;
    int saveQuestions = 0;
    bool lastCanCancel = false;
    int fileChoosers = 0;
    std::vector<std::string> replaceQuestions;
};

using FileKind = SessionPrompts::FileKind;
using SaveAnswer = SessionPrompts::SaveAnswer;

class ProjectSessionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        registerModelFactories();
        registerFakeViewFactories();
    }

    // Makes a project with unsaved changes (one more ruler track).
    void newChangedProject()
    {
        // newProject adds the first ruler row, so the project ends up with two rows. markChanged
        // is called explicitly so that isChanged holds even if adding a track does not count as an
        // edit.
        session.newProject();
        session.getProject()->addRulerTrack();
        session.getProject()->markChanged();
    }

    std::string file(const std::string& name) const { return folder.file(name); }

    CapturingLog log;
    audiotest::TempDir folder;
    FakeHost host;
    FakeRows rows{host};
    FakePrompts prompts;
    wxEvtHandler receiver;
    // Declared last, so it is built from the fakes above and destroyed before them; its
    // closeProject still reaches live rows and host.
    ProjectSession session{rows, prompts, &receiver};
};

} // namespace

// ---------------------------------------------------------------------------
// Life cycle

TEST_F(ProjectSessionTest, NewSaveCloseAndLoadRunWithoutAWindow)
{
    session.newProject();
    ASSERT_NE(session.getProject(), nullptr);
    EXPECT_NE(session.getSequencer(), nullptr);
    // newProject's ruler is the only row; the second ruler added below is what the reload has to
    // bring back.
    EXPECT_EQ(host.rows.size(), 1u); // the ruler track
    EXPECT_FALSE(session.isChanged());

    session.getProject()->addRulerTrack();
    ASSERT_TRUE(session.saveProject(file("a.qvt")));
    EXPECT_EQ(session.getProjectFile(), file("a.qvt"));
    EXPECT_FALSE(session.isChanged());

    session.closeProject();
    EXPECT_EQ(session.getProject(), nullptr);
    EXPECT_EQ(session.getSequencer(), nullptr);
    EXPECT_EQ(Project::getCurrent(), nullptr);
    EXPECT_TRUE(host.rows.empty());
    EXPECT_TRUE(session.getProjectFile().empty());

    ASSERT_TRUE(session.loadProject(file("a.qvt")));
    EXPECT_EQ(host.rows.size(), 2u);
    EXPECT_NE(session.getSequencer(), nullptr);
    EXPECT_FALSE(session.isChanged());
    // The saved project holds no audio, so loadProject skips audioAvailable and
    // projectOpened(true) is the last call.
    EXPECT_EQ(rows.calls.back(), "opened loaded");
    EXPECT_FALSE(log.hasErrors()) << log.errorsText();
}

TEST_F(ProjectSessionTest, CloseTearsDownInOrder)
{
    session.newProject();
    Project* project = session.getProject();
    bool analysesJoinedFirst = false;
    bool sequencerOpenAtClosing = false;
    bool projectLivesWhileRowsGo = false;
    bool sequencerClosedBeforeRows = false;
    rows.onClosing = [&] {
        // cancelAll runs before projectClosing, so no analysis can be left at this point.
        analysesJoinedFirst = session.getAnalyses().count() == 0;
        sequencerOpenAtClosing = Sequencer::getCurrent() != nullptr;
    };
    rows.onDestroy = [&] {
        // During destroyRows the project must still exist, because the rows' editors delete data
        // tracks whose audio the project has already collected.
        projectLivesWhileRowsGo = Project::getCurrent() == project;
        sequencerClosedBeforeRows = Sequencer::getCurrent() == nullptr;
    };
    session.closeProject();
    EXPECT_TRUE(analysesJoinedFirst);
    EXPECT_TRUE(sequencerOpenAtClosing);
    EXPECT_TRUE(projectLivesWhileRowsGo);
    EXPECT_TRUE(sequencerClosedBeforeRows);
    EXPECT_EQ(Project::getCurrent(), nullptr);
    EXPECT_EQ((std::vector<std::string>{"opened new", "closing", "destroyRows"}), rows.calls);
}

TEST_F(ProjectSessionTest, FailedLoadNamesTheFileAndLeavesNoProject)
{
    // The bytes are not a project file: loadProjectFile fails. The project was closed before the
    // load began, so nothing remains open.
    audiotest::writeBytes(file("bad.qvt"), "hello world\n");
    EXPECT_FALSE(session.loadProject(file("bad.qvt")));
    EXPECT_EQ(session.getProject(), nullptr);
    EXPECT_TRUE(host.rows.empty());
    EXPECT_TRUE(log.contains("bad.qvt", wxLOG_Error)) << log.errorsText();
}

TEST_F(ProjectSessionTest, AMeterResultForAClosedProjectIsDropped)
{
    session.newProject();
    const unsigned long oldSerial = session.getProject()->getSerial();
    // The second newProject closes the first project, so a result stamped with oldSerial belongs
    // to a project that is gone.
    session.newProject();
    auto* result = new MeterResult;
    result->bars = new std::vector<double>{1.0, 2.0};
    result->beats = new std::vector<double>{1.0, 1.5, 2.0};
    result->tatums = new std::vector<double>{1.0, 1.25, 1.5};
    result->projectSerial = oldSerial;
    // The test never deletes result; deliverMeterResult refuses it because the serials differ, and
    // the new project stays unchanged and without a meter.
    EXPECT_FALSE(deliverMeterResult(session.getProject(), result));
    EXPECT_FALSE(session.getProject()->hasMeter());
    EXPECT_FALSE(session.isChanged());
}

TEST_F(ProjectSessionTest, AnalysisStartsOnlyWhenTheUserAsksForIt)
{
    session.newProject();
    audiotest::writeWav(file("song.wav"), 1, 44100, 4410);
    // A WAV needs no MP3 decoding, so importAudio hands the path straight to the project.
    ProjectTrack* track = session.importAudio(file("song.wav"));
    ASSERT_NE(track, nullptr);
    // audioAvailable is reported after every import; a track that came back also bumps the change
    // count, as the next check shows.
    EXPECT_EQ(rows.calls.back(), "audioAvailable");
    EXPECT_TRUE(session.isChanged());

    prompts.meterAnalysis = false;
    // With a single audio track, selectAudioTrack returns it without asking; the declined meter
    // question then starts nothing.
    session.runAnalysers(session.selectAudioTrack("Select"));
    EXPECT_EQ(session.getAnalyses().count(), 0u);

    prompts.meterAnalysis = true;
    session.runAnalysers(session.selectAudioTrack("Select"));
    EXPECT_EQ(session.getAnalyses().count(), 1u);
    // Closing cancels and joins it.
    session.closeProject();
    EXPECT_EQ(session.getAnalyses().count(), 0u);
}

// ---------------------------------------------------------------------------
// Unsaved changes: every edit a save records is noticed

TEST_F(ProjectSessionTest, EveryModelEditMakesCloseNewAndQuitAsk)
{
    audiotest::writeWav(file("song.wav"), 1, 44100, 44100);
    const struct {
        const char* what;
        std::function<void(Project&, AudioDataTrack&, ProjectTrack&)> edit;
    } edits[] = {
        {"mute", [](Project&, AudioDataTrack& data, ProjectTrack&) { data.toggleMute(); }},
        {"volume", [](Project&, AudioDataTrack& data, ProjectTrack&) { data.setVolume(0.5f); }},
        {"pan", [](Project&, AudioDataTrack& data, ProjectTrack&) { data.setPan(0.25f); }},
        {"solo", [](Project& p, AudioDataTrack&, ProjectTrack& track) { p.setSolo(&track, true); }},
        {"normalize", [](Project& p, AudioDataTrack& data, ProjectTrack&) { p.normalizeTrack(&data); }},
        {"meter result",
         [](Project& p, AudioDataTrack&, ProjectTrack&) {
             auto* result = new MeterResult;
             result->bars = new std::vector<double>{0.5};
             result->beats = new std::vector<double>{0.5};
             result->tatums = new std::vector<double>{0.5};
             result->projectSerial = p.getSerial();
             deliverMeterResult(&p, result);
         }},
        {"custom grid", [](Project& p, AudioDataTrack&, ProjectTrack&) { p.generateGrid(MeterLevel::Beats, 2); }},
    };
    const struct {
        const char* command;
        std::function<void()> run;
    } commands[] = {
        {"close", [this] { session.commandClose(); }},
        {"new", [this] { session.commandNew(); }},
        {"quit", [this] { session.confirmDiscard(true); }},
    };
    // Seven edits times three commands gives 21 rounds. Each starts from a fresh project that has
    // just been saved, so the saved count matches and only the edit can make it differ.
    for (const auto& edit : edits) {
        for (const auto& command : commands) {
            session.newProject();
            ProjectTrack* track = session.importAudio(file("song.wav"));
            ASSERT_NE(track, nullptr);
            ASSERT_TRUE(session.saveProject(file("p.qvt")));
            Project* before = session.getProject();
            edit.edit(*before, *track->getAudioDataTrack(), *track);
            EXPECT_TRUE(session.isChanged()) << edit.what;

            prompts.saveQuestions = 0;
            prompts.saveAnswer = SaveAnswer::Cancel;
            // With Cancel, confirmDiscard returns false: close and new do nothing, and the quit
            // path only returns false. The same project pointer proves nothing was replaced.
            command.run();
            EXPECT_EQ(prompts.saveQuestions, 1) << edit.what << ", " << command.command;
            EXPECT_EQ(session.getProject(), before) << edit.what << ", " << command.command;
        }
    }
}

TEST_F(ProjectSessionTest, SaveInTheQuestionSavesThenCloses)
{
    newChangedProject();
    ASSERT_TRUE(session.saveProject(file("p.qvt")));
    session.getProject()->markChanged();
    prompts.saveAnswer = SaveAnswer::Save;
    // Save goes through commandSave to p.qvt, which is already the project file. The save resets
    // the count, so isChanged is false and the close goes ahead.
    session.commandClose();
    EXPECT_EQ(session.getProject(), nullptr);
    ASSERT_TRUE(session.loadProject(file("p.qvt")));
    EXPECT_EQ(host.rows.size(), 2u);

    // Discard closes without saving; without changes nothing is asked.
    session.getProject()->markChanged();
    prompts.saveAnswer = SaveAnswer::Discard;
    // Discard skips the save and replaces the project with a new one holding one ruler row. The
    // following close finds no changes and asks nothing, so the count stays at 2.
    session.commandNew();
    EXPECT_EQ(prompts.saveQuestions, 2);
    EXPECT_EQ(host.rows.size(), 1u);
    session.commandClose();
    EXPECT_EQ(prompts.saveQuestions, 2);
    EXPECT_EQ(session.getProject(), nullptr);
}

TEST_F(ProjectSessionTest, QuitThatCannotBeCancelledStillOffersTheSave)
{
    newChangedProject();
    prompts.saveAnswer = SaveAnswer::Discard;
    // canCancel false is passed on to the prompt; Discard then lets the quit go ahead.
    EXPECT_TRUE(session.confirmDiscard(false));
    EXPECT_FALSE(prompts.lastCanCancel);
}

// ---------------------------------------------------------------------------
// Files a user can find again

TEST_F(ProjectSessionTest, DefaultExtensionIsAddedOnlyToANameWithoutOne)
{
    const struct {
        const char* path;
        const char* expected;
    } cases[] = {
        {"/tmp/song", "/tmp/song.qvt"},
        {"/tmp/song.qvt", "/tmp/song.qvt"},
        {"/tmp/song.old", "/tmp/song.old"},
        {"/tmp/my.folder/song", "/tmp/my.folder/song.qvt"},
        {"/tmp/.hidden", "/tmp/.hidden.qvt"},
        {"song", "song.qvt"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(withDefaultExtension(c.path, ".qvt"), c.expected) << c.path;
}

TEST_F(ProjectSessionTest, SaveAsAddsTheExtensionAndAsksAboutTheFinalName)
{
    session.newProject();
    audiotest::writeBytes(file("other.qvt"), "precious");
    prompts.files[FileKind::SaveProject] = file("other");
    prompts.replace = false;
    // "other" becomes "other.qvt", which exists and is not the current file (there is none), so
    // mayWrite asks. The refusal makes the call return false and leaves the old bytes in place.
    EXPECT_FALSE(session.commandSaveAs());
    ASSERT_EQ(prompts.replaceQuestions.size(), 1u);
    EXPECT_EQ(prompts.replaceQuestions[0], file("other.qvt"));
    EXPECT_EQ(audiotest::readBytes(file("other.qvt")), "precious");

    prompts.files[FileKind::SaveProject] = file("fresh");
    // "fresh.qvt" does not exist, so no question is asked; the save succeeds and sets the project
    // file.
    EXPECT_TRUE(session.commandSaveAs());
    EXPECT_EQ(session.getProjectFile(), file("fresh.qvt"));
    EXPECT_FALSE(std::filesystem::exists(file("fresh")));
    EXPECT_EQ(prompts.replaceQuestions.size(), 1u);
}

TEST_F(ProjectSessionTest, WriteMeterFileAddsTheExtensionAndAsksAboutTheFinalName)
{
    session.newProject();
    prompts.files[FileKind::WriteMeterFile] = file("song");
    session.commandWriteMeterFile();
    EXPECT_TRUE(std::filesystem::exists(file("song.met")));
    EXPECT_FALSE(std::filesystem::exists(file("song")));
    EXPECT_TRUE(prompts.replaceQuestions.empty());

    // The meter file now exists. The exports pass an empty current path to mayWrite, so it asks
    // even about a file this session wrote itself.
    session.commandWriteMeterFile();
    ASSERT_EQ(prompts.replaceQuestions.size(), 1u);
    EXPECT_EQ(prompts.replaceQuestions[0], file("song.met"));
}

TEST_F(ProjectSessionTest, OpenWhileAProjectIsOpenClosesItThroughTheQuestion)
{
    session.newProject();
    ASSERT_TRUE(session.saveProject(file("a.qvt")));
    newChangedProject();
    Project* open = session.getProject();
    prompts.files[FileKind::OpenProject] = file("a.qvt");

    prompts.saveAnswer = SaveAnswer::Cancel;
    session.commandOpen();
    EXPECT_EQ(prompts.saveQuestions, 1);
    // Cancel stops commandOpen before its file chooser, so the changed project with two rows stays
    // open.
    EXPECT_EQ(prompts.fileChoosers, 0);
    EXPECT_EQ(session.getProject(), open);
    EXPECT_EQ(host.rows.size(), 2u);

    prompts.saveAnswer = SaveAnswer::Discard;
    session.commandOpen();
    EXPECT_EQ(prompts.saveQuestions, 2);
    ASSERT_NE(session.getProject(), nullptr);
    EXPECT_EQ(session.getProjectFile(), file("a.qvt"));
    // Discard closes the changed project, then loads a.qvt, which was saved with its single ruler
    // row.
    EXPECT_EQ(host.rows.size(), 1u);
    EXPECT_FALSE(log.hasErrors()) << log.errorsText();

    // Without changes it asks nothing.
    session.commandOpen();
    EXPECT_EQ(prompts.saveQuestions, 2);
    EXPECT_EQ(host.rows.size(), 1u);
}
