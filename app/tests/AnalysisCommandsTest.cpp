// The main window's analysis commands around MIDI tracks: the MIDI track with
// a salience image (start-up and "Create FundaVis track"), the salience rows'
// repaints, closing a project while an image computes, the drum command's
// track and meter steps, and key events forwarded to the active track.
// MIDI rows are stand-ins with a note range (tracks/tests/MidiTestFrame.h).

#include "analysis/MeterAnalyses.h"
#include "analysis/Storage.h"
#include "app/tests/DrumCommand.h"
#include "app/MainFrameApp.h"
#include "dialogs/PListSelectDialog.h"
#include "model/AudioDataTrack.h"
#include "model/MeterResult.h"
#include "model/tests/AudioTestFiles.h"
#include "testsupport/CapturingLog.h"
#include "testsupport/GuiTest.h"
#include "testsupport/ModalAnswer.h"
#include "tracks/AudioTrack.h"
#include "tracks/TrackLabel.h"
#include "tracks/tests/MidiTestFrame.h"
#include "tracks/tests/ViewTestSupport.h"
#include "visualisations/AudioTrackEditor.h"
#include "visualisations/Drumtrans.h"
#include "visualisations/DrumtransDialog.h"
#include "visualisations/SalienceVisualisation.h"

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/menu.h>
#include <wx/utils.h>

#include <cmath>

namespace {

class AnalysisCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        registerApplicationFactories();
        frame = new standin::Frame;
        frame->newProject();
        guitest::pump();
    }

    void TearDown() override
    {
        guitest::closeWindow(frame);
        Storage::registerFactory();
    }

    Project* project() const { return frame->getProject(); }

    // An audio track of seconds of a 220 Hz tone.
    AudioTrack* addAudio(const std::string& name, double seconds = 1.0)
    {
        const std::string path = dir.file(name + ".wav");
        audiotest::writeWav(path, 1, 44100, static_cast<std::int64_t>(seconds * 44100),
                            [](int, std::int64_t f) {
                                return static_cast<std::int16_t>(8000 * std::sin(2 * M_PI * 220.0 * f / 44100.0));
                            });
        return dynamic_cast<AudioTrack*>(frame->importAudio(path));
    }

    static SalienceVisualisation* imageOf(Track* track)
    {
        const std::vector<Visualisation*> list = track->getVisualisations();
        return list.empty() ? nullptr : dynamic_cast<SalienceVisualisation*>(list.front());
    }

    std::vector<standin::MidiRow*> midiRows() const
    {
        std::vector<standin::MidiRow*> rows;
        for (const TrackRow& row : frame->getTrackRows())
            if (auto* midi = dynamic_cast<standin::MidiRow*>(row.track))
                rows.push_back(midi);
        return rows;
    }

    CapturingLog log;
    standin::Frame* frame = nullptr;
    audiotest::TempDir dir;
};

} // namespace

TEST_F(AnalysisCommands, TheAnalysisMidiTrackShowsTheOnlyRecordingUnderItsNotes)
{
    AudioTrack* audio = addAudio("take");
    ASSERT_NE(audio, nullptr) << log.errorsText();
    guitest::ModalAnswer answer([](wxDialog*) { return wxID_CANCEL; });
    auto* track = dynamic_cast<standin::MidiRow*>(frame->addAnalysisMidiTrack());
    ASSERT_NE(track, nullptr);
    EXPECT_EQ(track->getName(), "MIDI track");
    SalienceVisualisation* image = imageOf(track);
    ASSERT_NE(image, nullptr);
    EXPECT_TRUE(image->areControlsPlaced());
    // The input is chosen once the command has returned.
    EXPECT_EQ(image->getInput(), nullptr);
    guitest::pump();
    EXPECT_EQ(image->getInput(), audio->getAudioDataTrack());
    EXPECT_TRUE(image->isVisible());
    EXPECT_TRUE(track->isBackgroundShown());
    EXPECT_EQ(answer.count(), 0);
    EXPECT_TRUE(frame->isProjectChanged());
    EXPECT_FALSE(log.hasErrors()) << log.errorsText();
}

TEST_F(AnalysisCommands, WithTwoRecordingsTheImageAsksForItsInput)
{
    addAudio("first");
    AudioTrack* second = addAudio("second");
    guitest::ModalAnswer answer([](wxDialog*) { return 1; });
    // "Create FundaVis track" of an audio track's context menu.
    guitest::sendMenuCommand(second, AudioTrackEditor::ID_CreateFundaVis);
    guitest::pump();
    ASSERT_EQ(answer.count(), 1);
    EXPECT_EQ(answer.seen()[0], "Select input audio track");
    ASSERT_EQ(midiRows().size(), 1u);
    EXPECT_EQ(imageOf(midiRows()[0])->getInput(), second->getAudioDataTrack());
}

TEST_F(AnalysisCommands, OnlyRowsShowingAStoreRepaintForIt)
{
    AudioTrack* first = addAudio("first");
    AudioTrack* second = addAudio("second");
    guitest::ModalAnswer answer([](wxDialog*) { return 0; });
    auto* a = dynamic_cast<standin::MidiRow*>(frame->addAnalysisMidiTrack());
    auto* b = dynamic_cast<standin::MidiRow*>(frame->addAnalysisMidiTrack());
    guitest::pump();
    imageOf(b)->showInput(second->getAudioDataTrack());
    guitest::pump();
    // Rows the layout left out of view want no repaints either; these two
    // count as in view.
    a->setShown(true);
    b->setShown(true);
    a->refreshes = 0;
    b->refreshes = 0;
    SalienceStore::requestRepaint(*first->getAudioDataTrack()->getStorage());
    EXPECT_EQ(a->refreshes, 1);
    EXPECT_EQ(b->refreshes, 0);
    // A hidden image wants no repaints.
    imageOf(a)->hide();
    a->refreshes = 0;
    SalienceStore::requestRepaint(*first->getAudioDataTrack()->getStorage());
    EXPECT_EQ(a->refreshes, 0);
}

TEST_F(AnalysisCommands, ClosingTheProjectWhileTheImageComputesIsClean)
{
    // Long enough that the calculation is still running at the close on any
    // machine: five minutes take seconds even on a fast one.
    AudioTrack* audio = addAudio("long", 300.0);
    ASSERT_NE(audio, nullptr);
    auto* track = dynamic_cast<standin::MidiRow*>(frame->addAnalysisMidiTrack());
    guitest::pump();
    ASSERT_EQ(imageOf(track)->getInput(), audio->getAudioDataTrack());
    track->SetClientSize(400, 200);
    viewtest::renderTrack(track);
    auto* store = dynamic_cast<Storage*>(audio->getAudioDataTrack()->getStorage());
    ASSERT_NE(store, nullptr);
    EXPECT_TRUE(store->isCalculating());
    wxMilliSleep(20);
    guitest::pump();
    frame->closeProject();
    guitest::pump();
    EXPECT_EQ(frame->getProject(), nullptr);
    EXPECT_FALSE(log.hasErrors()) << log.errorsText();
}

TEST_F(AnalysisCommands, DeletingTheInputAudioTrackHidesTheImage)
{
    AudioTrack* audio = addAudio("take");
    auto* track = dynamic_cast<standin::MidiRow*>(frame->addAnalysisMidiTrack());
    guitest::pump();
    SalienceVisualisation* image = imageOf(track);
    ASSERT_TRUE(image->isVisible());
    guitest::sendMenuCommand(audio, Track::ID_DeleteTrack);
    guitest::pump();
    EXPECT_FALSE(image->isVisible());
    EXPECT_EQ(image->getInput(), nullptr);
    track->SetClientSize(300, 100);
    viewtest::renderTrack(track);
}

TEST_F(AnalysisCommands, DrumCommandMakesItsTrackAndStartsAMeterAnalysis)
{
    addAudio("drums", 3.0);
    std::vector<ProjectTrack*> opened;
    frame->setDrumDialogOpener([&](ProjectTrack& track) { opened.push_back(&track); });

    // No MIDI track yet: one is made without a question; no meter yet: the
    // only audio track is analysed.
    {
        guitest::ModalAnswer answer([](wxDialog*) { return wxID_CANCEL; });
        frame->runDrumTranscription();
        EXPECT_EQ(answer.count(), 0);
    }
    ASSERT_EQ(midiRows().size(), 1u);
    EXPECT_EQ(midiRows()[0]->getName(), "MIDI track");
    EXPECT_EQ(frame->getAnalyses().count(), 1u);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], midiRows()[0]);
    frame->getAnalyses().cancelAll();

    // The chooser: the first track, New, and Cancel (also by the close box).
    const std::vector<int> answers{0, PListSelectDialog::NewResult, PListSelectDialog::NothingChosen};
    for (int choice : answers) {
        guitest::ModalAnswer answer([choice](wxDialog* dialog) {
            if (dialog->GetTitle() == "Select MIDI track for drums")
                return choice;
            // The meter analysis's analyser question is not asked here.
            return static_cast<int>(wxID_CANCEL);
        });
        frame->runDrumTranscription();
        ASSERT_GE(answer.count(), 1);
        EXPECT_EQ(answer.seen()[0], "Select MIDI track for drums");
        frame->getAnalyses().cancelAll();
    }
    ASSERT_EQ(midiRows().size(), 2u);
    ASSERT_EQ(opened.size(), 3u);
    EXPECT_EQ(opened[1], midiRows()[0]);
    EXPECT_EQ(opened[2], midiRows()[1]);
    {
        guitest::ModalAnswer answer([](wxDialog* dialog) {
            guitest::closeByTitleBar(dialog);
            return guitest::ModalAnswer::KeepRunning;
        });
        frame->runDrumTranscription();
    }
    EXPECT_EQ(opened.size(), 3u);
    EXPECT_FALSE(log.hasErrors()) << log.errorsText();
}

TEST_F(AnalysisCommands, WithAMeterTheDrumCommandStartsNoAnalysis)
{
    addAudio("drums", 3.0);
    auto* meter = new MeterResult;
    meter->bars = new std::vector<double>{0.0, 2.0};
    meter->beats = new std::vector<double>{0.0, 0.5, 1.0, 1.5, 2.0};
    meter->tatums = new std::vector<double>{0.0, 0.5, 1.0, 1.5, 2.0};
    project()->setMeter(meter);
    ASSERT_TRUE(project()->hasMeter());
    int opened = 0;
    frame->setDrumDialogOpener([&](ProjectTrack&) { ++opened; });
    guitest::ModalAnswer answer([](wxDialog*) { return wxID_CANCEL; });
    frame->runDrumTranscription();
    EXPECT_EQ(frame->getAnalyses().count(), 0u);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(answer.count(), 0);
}

// The command has no menu item of its own in the design; the Transcription
// menu offers it, and its last step is the drum dialog on the chosen track.
TEST_F(AnalysisCommands, DrumTranscriptionFromTheMenuPutsStripsOnTheChosenTrack)
{
    auto* meter = new MeterResult;
    meter->bars = new std::vector<double>{0.0, 2.0};
    meter->beats = new std::vector<double>{0.0, 0.5, 1.0, 1.5, 2.0};
    meter->tatums = new std::vector<double>{0.0, 0.5, 1.0, 1.5, 2.0};
    project()->setMeter(meter);
    auto* drums = dynamic_cast<MidiTrack*>(project()->addMidiTrack(nullptr, "Drums"));
    ASSERT_NE(drums, nullptr);
    ASSERT_TRUE(frame->GetMenuBar()->IsEnabled(MainFrame::ID_DrumTranscription));

    std::vector<std::string> dialogs;
    guitest::ModalAnswer answer([&](wxDialog* dialog) {
        if (auto* drumDialog = dynamic_cast<DrumtransDialog*>(dialog)) {
            dialogs.push_back("drums");
            drumDialog->getCheckBoxes().at(0)->SetValue(true);
            drumDialog->createStrips();
            return static_cast<int>(wxID_OK);
        }
        dialogs.push_back("chooser");
        return 0;
    });
    guitest::sendMenuCommand(frame, MainFrame::ID_DrumTranscription);
    EXPECT_EQ(dialogs, (std::vector<std::string>{"chooser", "drums"}));
    int strips = 0;
    for (Visualisation* v : drums->getVisualisations())
        strips += dynamic_cast<Drumtrans*>(v) != nullptr;
    EXPECT_EQ(strips, 1);
    EXPECT_EQ(frame->getAnalyses().count(), 0u);

    frame->closeProject();
    EXPECT_FALSE(frame->GetMenuBar()->IsEnabled(MainFrame::ID_DrumTranscription));
}

// The strips' groups make the new row's panel taller than the notes' height:
// the row opens as tall as the panel needs, not at that height until some
// other change lays the rows out again.
TEST_F(AnalysisCommands, ANewDrumRowOpensAsTallAsItsPanelNeeds)
{
    frame->SetSize(1024, 800);
    guitest::pump();
    apptest::runDrumTranscriptionWithThreeStrips(*frame);
    ASSERT_EQ(midiRows().size(), 1u);
    const TrackRow& row = frame->getTrackRows().back();
    ASSERT_EQ(row.track, midiRows()[0]);
    const int needed = row.label->neededHeight();
    // Three strip groups under the MIDI panel's own controls.
    EXPECT_GT(needed, project()->midiTrackHeight(nullptr));
    EXPECT_GE(row.track->getPreferredHeight(), needed);
    ASSERT_TRUE(row.track->IsShown());
    EXPECT_GE(row.track->GetSize().y, needed);
}

TEST_F(AnalysisCommands, KeysReachTheActiveTrack)
{
    std::vector<std::string> calls;
    auto* track = new viewtest::PlainTrack("keys");
    track->setRuler(dynamic_cast<RulerVis*>(project()->getActiveRuler()));
    track->addVisualisation(new viewtest::RecordingVis(track, "v", &calls), true);
    frame->addTrackRow(track, new TrackLabel);
    project()->setActiveTrack(track);

    wxKeyEvent key(wxEVT_CHAR);
    key.m_keyCode = 'c';
    key.SetEventObject(frame);
    frame->GetEventHandler()->ProcessEvent(key);
    // Queued, not handled at once.
    EXPECT_TRUE(calls.empty());
    guitest::pump();
    EXPECT_EQ(calls, (std::vector<std::string>{"key v"}));

    // Without a project the key is dropped.
    frame->closeProject();
    frame->GetEventHandler()->ProcessEvent(key);
    guitest::pump();
}
