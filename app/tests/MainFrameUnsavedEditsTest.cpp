// Every edit a save records makes Close, New and Quit ask before the project
// goes: the edits made as a user makes them, on the rows' controls, the track
// menus and the spacers.

#include "analysis/MeterAnalyses.h"
#include "app/MainFrame.h"
#include "app/MainFrameApp.h"
#include "app/Startup.h"
#include "app/TrackSpacerWindow.h"
#include "model/MeterResult.h"
#include "model/Project.h"
#include "model/tests/AudioTestFiles.h"
#include "testsupport/CapturingLog.h"
#include "testsupport/GuiTest.h"
#include "testsupport/ModalAnswer.h"
#include "testsupport/TempHome.h"
#include "tracks/AudioTrackLabel.h"
#include "tracks/RulerTrackLabel.h"
#include "tracks/Track.h"
#include "visualisations/AudioTrackEditor.h"
#include "visualisations/RulerVis.h"

#include <gtest/gtest.h>
#include <wx/combobox.h>
#include <wx/filename.h>
#include <wx/menu.h>
#include <wx/slider.h>
#include <wx/textctrl.h>
#include <wx/tglbtn.h>

#include <cstdlib>
#include <functional>
#include <string>

namespace {

// One audio row and two ruler rows, saved: nothing unsaved to start with.
class MainFrameUnsavedEdits : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.enter("korbelt-edits"));
        registerApplicationFactories();
        frame = createMainWindow();
        guitest::pump();
        audiotest::writeWav(file("song.wav"), 1, 44100, 44100);
    }

    void TearDown() override
    {
        guitest::closeWindow(frame);
        home.leave();
    }

    std::string file(const std::string& name) const
    {
        return std::string(home.file(name).fn_str());
    }

    void openSavedProject()
    {
        frame->closeProject();
        frame->newProject();
        ASSERT_NE(frame->importAudio(file("song.wav")), nullptr);
        frame->getProject()->addRulerTrack();
        ASSERT_TRUE(frame->saveProject(file("p.qvt")));
        ASSERT_FALSE(frame->isProjectChanged());
    }

    Track* audioTrack() const
    {
        for (const TrackRow& row : frame->getTrackRows())
            if (row.track->kind() == TrackKind::Audio)
                return row.track;
        return nullptr;
    }
    AudioTrackLabel* audioPanel() const { return static_cast<AudioTrackLabel*>(audioTrack()->getLabel()); }
    Track* rulerTrack(int n) const
    {
        for (const TrackRow& row : frame->getTrackRows())
            if (row.track->kind() == TrackKind::Ruler && n-- == 0)
                return row.track;
        return nullptr;
    }
    RulerTrackLabel* rulerPanel(int n) const { return static_cast<RulerTrackLabel*>(rulerTrack(n)->getLabel()); }

    CapturingLog log;
    MainFrame* frame = nullptr;
    TempHome home;
};

void toggle(wxToggleButton* button)
{
    button->SetValue(!button->GetValue());
    wxCommandEvent event(wxEVT_TOGGLEBUTTON, button->GetId());
    event.SetEventObject(button);
    event.SetInt(button->GetValue() ? 1 : 0);
    button->GetEventHandler()->ProcessEvent(event);
}

void slide(wxSlider* slider, int position)
{
    slider->SetValue(position);
    wxScrollEvent event(wxEVT_SCROLL_CHANGED, slider->GetId(), position);
    event.SetEventObject(slider);
    slider->GetEventHandler()->ProcessEvent(event);
}

void press(wxButton* button)
{
    wxCommandEvent event(wxEVT_BUTTON, button->GetId());
    event.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(event);
}

} // namespace

TEST_F(MainFrameUnsavedEdits, EveryEditMakesCloseNewAndQuitAsk)
{
    const struct {
        const char* what;
        std::function<void()> edit;
    } edits[] = {
        {"mute", [&] { toggle(audioPanel()->getMuteButton()); }},
        {"solo", [&] { toggle(audioPanel()->getSoloButton()); }},
        {"volume", [&] { slide(audioPanel()->getVolumeSlider(), 40); }},
        {"pan", [&] { slide(audioPanel()->getPanSlider(), 20); }},
        {"collapse", [&] { press(audioPanel()->getCollapseButton()); }},
        {"track name", [&] { audioPanel()->getNameText()->SetValue("Lead vocal"); }},
        {"normalize", [&] { guitest::sendMenuCommand(audioTrack(), AudioTrackEditor::ID_Normalize); }},
        {"meter result",
         [&] {
             auto* result = new MeterResult;
             result->bars = new std::vector<double>{0.5};
             result->beats = new std::vector<double>{0.5};
             result->tatums = new std::vector<double>{0.5};
             result->projectSerial = frame->getProject()->getSerial();
             deliverMeterResult(frame->getProject(), result);
         }},
        {"ruler mode", [&] { guitest::sendMenuCommand(rulerTrack(0), RulerVis::ID_RelativeTime); }},
        {"level",
         [&] {
             rulerTrack(0)->getRuler()->getMenu()->Check(RulerVis::ID_Bars, true);
             guitest::sendMenuCommand(rulerTrack(0), RulerVis::ID_Bars);
         }},
        {"custom grid",
         [&] {
             guitest::ModalAnswer divisions([](wxDialog*) { return 4; });
             rulerTrack(0)->getRuler()->getMenu()->Check(RulerVis::ID_CustomGrid, true);
             guitest::sendMenuCommand(rulerTrack(0), RulerVis::ID_CustomGrid);
         }},
        {"sync",
         [&] {
             wxComboBox* choice = rulerPanel(1)->getSyncChoice();
             ASSERT_GT(choice->GetCount(), 1u);
             choice->SetSelection(1);
             wxCommandEvent event(wxEVT_COMBOBOX, choice->GetId());
             event.SetEventObject(choice);
             event.SetInt(1);
             choice->GetEventHandler()->ProcessEvent(event);
             ASSERT_NE(rulerPanel(1)->getSyncPartner(), nullptr);
         }},
        {"follow", [&] { toggle(rulerPanel(0)->getFollowButton()); }},
        {"snap", [&] { toggle(rulerPanel(0)->getSnapButton()); }},
        {"loop", [&] { toggle(rulerPanel(0)->getLoopButton()); }},
        {"row height",
         [&] {
             TrackSpacerWindow* spacer = frame->getTrackRows().back().trackSpacer;
             auto mouse = [&](wxEventType type, int y, bool leftDown) {
                 wxMouseEvent event(type);
                 event.SetEventObject(spacer);
                 event.m_y = y;
                 event.m_leftDown = leftDown;
                 spacer->onMouse(event);
             };
             mouse(wxEVT_LEFT_DOWN, 1, true);
             mouse(wxEVT_MOTION, 21, true);
             mouse(wxEVT_LEFT_UP, 21, false);
         }},
    };
    const struct {
        const char* name;
        std::function<void()> run;
    } commands[] = {
        {"Close", [&] { guitest::sendMenuCommand(frame, MainFrame::ID_CloseProject); }},
        {"New", [&] { guitest::sendMenuCommand(frame, MainFrame::ID_NewProject); }},
        {"Quit", [&] { EXPECT_FALSE(frame->Close(false)); }},
    };
    for (const auto& edit : edits) {
        for (const auto& command : commands) {
            openSavedProject();
            Project* open = frame->getProject();
            edit.edit();
            EXPECT_TRUE(frame->isProjectChanged()) << edit.what;

            guitest::ModalAnswer answer([](wxDialog*) { return wxID_CANCEL; });
            command.run();
            guitest::pump();
            EXPECT_EQ(answer.count(), 1) << edit.what << ", then " << command.name;
            EXPECT_EQ(frame->getProject(), open) << edit.what << ", then " << command.name;
        }
    }
}

// Scrolling and zooming the view, or resizing the window, are not edits.
TEST_F(MainFrameUnsavedEdits, ViewingIsNotAnEdit)
{
    openSavedProject();
    frame->getProject()->setViewStart(0.5);
    frame->getProject()->setViewLength(3.0);
    frame->SetSize(900, 600);
    frame->layoutTracks();
    guitest::pump();
    EXPECT_FALSE(frame->isProjectChanged());
}
