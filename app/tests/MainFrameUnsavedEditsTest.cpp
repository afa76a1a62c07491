// Every edit a save records makes Close, New and Quit ask before the project
// goes: the edits made as a user makes them, on the rows' controls, the track
// menus, the spacers and the MIDI editor. A command that changes nothing a
// save records is no edit.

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
#include "model/MidiDataTrack.h"
#include "tracks/AudioTrackLabel.h"
#include "tracks/MidiTrack.h"
#include "tracks/MidiTrackLabel.h"
#include "tracks/RulerTrackLabel.h"
#include "tracks/Track.h"
#include "visualisations/AudioTrackEditor.h"
#include "visualisations/RulerVis.h"

#include <gtest/gtest.h>
#include <wx/bitmap.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/dcmemory.h>
#include <wx/filename.h>
#include <wx/menu.h>
#include <wx/slider.h>
#include <wx/textctrl.h>
#include <wx/tglbtn.h>

#include <cstdlib>
#include <functional>
#include <vector>
#include <string>

namespace {

// One audio row, two ruler rows and two MIDI rows, saved: nothing unsaved to
// start with. The MIDI rows show 0..4 s in 400 x 290 pixels (100 pixels a
// second, notes 48..76 in rows of 10 pixels) and hold a placement from 0 to
// 2 s with a note 60 from 0.2 to 0.6 s: on the first row the note (velocity
// 0) and the placement are selected, on the second (the drum channel)
// nothing is.
class MainFrameUnsavedEdits : public ::testing::Test {
protected:
    // Each test gets its own temporary home, and the window is made only after the factories are
    // registered. The pump lets the window's queued startup events run before any test acts.
    // song.wav is written once here and imported by every openSavedProject call.
    void SetUp() override
    {
        // A fatal failure in SetUp skips the test body.
        ASSERT_TRUE(home.enter("korbelt-edits"));
        registerApplicationFactories();
        frame = createMainWindow();
        guitest::pump();
        audiotest::writeWav(file("song.wav"), 1, 44100, 44100);
    }

    // The window goes before the home is left, the reverse of the order SetUp made them in.
    void TearDown() override
    {
        guitest::closeWindow(frame);
        home.leave();
    }

    // A path inside the temporary home, narrowed to std::string for the calls that take one.
    std::string file(const std::string& name) const
    {
        return std::string(home.file(name).fn_str());
    }

    // Called once per case, so each edit starts from a freshly built and saved project rather than
    // from the last case's leftovers.
    void openSavedProject()
    {
        frame->closeProject();
        frame->newProject();
        ASSERT_NE(frame->importAudio(file("song.wav")), nullptr);
        frame->getProject()->addRulerTrack();
        // chosen sets both the selection and the velocity. The first row gets velocity 0 with note
        // and placement selected; the second gets velocity 100 with nothing selected.
        for (bool chosen : {true, false}) {
            auto* track = dynamic_cast<MidiTrack*>(frame->getProject()->addMidiTrack(nullptr, "midi"));
            ASSERT_NE(track, nullptr);
            MidiDataTrack* data = track->getMidiDataTrack();
            data->setSegmentSpan(0, 0.0, 2.0);
            data->setSegmentSelected(0, chosen);
            // The third argument is the length: 0.2 + 0.4 puts the note's end at 0.6 s.
            data->addNote(0, 0.2, 0.4, 60, chosen ? 0 : 100, chosen);
            if (!chosen)
                data->setChannel(9);
            // With the 400-pixel width set below, a span of 4 s gives 100 pixels a second, the
            // scale onTheNote and besideTheNote are worked out on.
            track->getRuler()->setSpan(0.0, 4.0);
            // A paint gives the track the size its mouse events are measured by.
            track->SetClientSize(400, 290);
            wxBitmap bitmap(400, 290, 24);
            wxMemoryDC dc(bitmap);
            track->render(dc);
        }
        // The save clears the changed flag, and asserting that it is clear means any later change
        // can only come from the case's own edit.
        ASSERT_TRUE(frame->saveProject(file("p.qvt")));
        ASSERT_FALSE(frame->isProjectChanged());
    }

    // The nth MIDI row in row order, counting from 0. n is only decremented when a MIDI row is
    // met, so n = 1 skips the first MIDI row and returns the second. It gives nullptr when there
    // are fewer rows.
    MidiTrack* midiTrack(int n) const
    {
        for (const TrackRow& row : frame->getTrackRows())
            if (row.track->kind() == TrackKind::Midi && n-- == 0)
                return static_cast<MidiTrack*>(row.track);
        return nullptr;
    }
    MidiTrackLabel* midiPanel(int n) const { return midiTrack(n)->getMidiLabel(); }

    // The first audio row in row order, or nullptr if there is none.
    Track* audioTrack() const
    {
        for (const TrackRow& row : frame->getTrackRows())
            if (row.track->kind() == TrackKind::Audio)
                return row.track;
        return nullptr;
    }
    AudioTrackLabel* audioPanel() const { return static_cast<AudioTrackLabel*>(audioTrack()->getLabel()); }
    // Same counting as midiTrack, over ruler rows.
    Track* rulerTrack(int n) const
    {
        for (const TrackRow& row : frame->getTrackRows())
            if (row.track->kind() == TrackKind::Ruler && n-- == 0)
                return row.track;
        return nullptr;
    }
    RulerTrackLabel* rulerPanel(int n) const { return static_cast<RulerTrackLabel*>(rulerTrack(n)->getLabel()); }

    // Declared first, so it is built before the window and home and destroyed after them. The
    // second test reads its errors.
    CapturingLog log;
    MainFrame* frame = nullptr;
    TempHome home;
};

// SetValue alone sends no event, so the value is flipped first and then the event a click would
// send is delivered. Its int is 1 when the button is now down.
void toggle(wxToggleButton* button)
{
    button->SetValue(!button->GetValue());
    wxCommandEvent event(wxEVT_TOGGLEBUTTON, button->GetId());
    event.SetEventObject(button);
    event.SetInt(button->GetValue() ? 1 : 0);
    button->GetEventHandler()->ProcessEvent(event);
}

// Only the final SCROLL_CHANGED is sent, as for a click or key that moves the thumb in one step.
void slide(wxSlider* slider, int position)
{
    slider->SetValue(position);
    wxScrollEvent event(wxEVT_SCROLL_CHANGED, slider->GetId(), position);
    event.SetEventObject(slider);
    slider->GetEventHandler()->ProcessEvent(event);
}

// The thumb dragged through the positions and let go at the last, with the
// events the toolkit sends for such a drag.
void drag(wxSlider* slider, const std::vector<int>& positions)
{
    // Each event is preceded by SetValue, so a handler reading the slider sees the same position
    // the event carries.
    const auto send = [slider](wxEventType type, int position) {
        slider->SetValue(position);
        wxScrollEvent event(type, slider->GetId(), position);
        event.SetEventObject(slider);
        slider->GetEventHandler()->ProcessEvent(event);
    };
    for (int position : positions)
        send(wxEVT_SCROLL_THUMBTRACK, position);
    // positions must not be empty, because back() is read for the release and the final change.
    send(wxEVT_SCROLL_THUMBRELEASE, positions.back());
    send(wxEVT_SCROLL_CHANGED, positions.back());
}

// A button's state does not change on a click, so only the event is sent.
void press(wxButton* button)
{
    wxCommandEvent event(wxEVT_BUTTON, button->GetId());
    event.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(event);
}

// The selection is set before the event, so a handler reading GetSelection gets the same entry as
// the event's int.
void choose(wxChoice* choice, int entry)
{
    choice->SetSelection(entry);
    wxCommandEvent event(wxEVT_CHOICE, choice->GetId());
    event.SetEventObject(choice);
    event.SetInt(entry);
    choice->GetEventHandler()->ProcessEvent(event);
}

// A key typed on a track, as the main window passes it on.
void type(Track* track, int code)
{
    // Both the key code and the Unicode character are set, so a handler reading either one sees
    // the code. 8 is the ASCII backspace the cases use for delete.
    wxKeyEvent event(wxEVT_CHAR);
    event.m_keyCode = code;
    event.m_uniChar = static_cast<wxChar>(code);
    event.SetEventObject(track);
    track->GetEventHandler()->ProcessEvent(event);
}

// A left-button gesture on a track: press at the first point, a motion to
// each point after it (the first one again when there is only one), release
// at the last. ctrl: held throughout.
void gesture(Track* track, std::vector<wxPoint> points, bool ctrl = false)
{
    // A single point still gives press, one motion on the spot, and release.
    if (points.size() == 1)
        points.push_back(points[0]);
    const auto send = [&](wxEventType type, const wxPoint& at, bool left) {
        wxMouseEvent event(type);
        event.SetEventObject(track);
        event.SetId(track->GetId());
        event.SetX(at.x);
        event.SetY(at.y);
        event.SetLeftDown(left);
        event.SetControlDown(ctrl);
        track->GetEventHandler()->ProcessEvent(event);
    };
    send(wxEVT_LEFT_DOWN, points.front(), true);
    for (size_t i = 1; i < points.size(); ++i)
        send(wxEVT_MOTION, points[i], true);
    send(wxEVT_LEFT_UP, points.back(), false);
}

// The note 60 at 0.25 s (its head), and a point in its placement away from it.
const wxPoint onTheNote(25, 165);
// At 100 pixels a second and rows of 10 pixels from note 76 at the top, note 60 sits 16 rows down
// at y 160..169. So (25, 165) is 0.25 s on its middle. (120, 100) is 1.2 s, inside the 0..2 s
// placement and past the note's 0.6 s end, in the row of note 66.
const wxPoint besideTheNote(120, 100);

} // namespace

// Every edit is paired with every command, each pair on a freshly saved project. The edit must set
// the changed flag, and the command must then open exactly one dialog. Cancelling that dialog must
// leave the same project open.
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
        {"volume dragged", [&] { drag(audioPanel()->getVolumeSlider(), {70, 60}); }},
        {"collapse", [&] { press(audioPanel()->getCollapseButton()); }},
        {"track name", [&] { audioPanel()->getNameText()->SetValue("Lead vocal"); }},
        {"normalize", [&] { guitest::sendMenuCommand(audioTrack(), AudioTrackEditor::ID_Normalize); }},
        {"meter result",
         [&] {
             // The result and its three vectors are handed to deliverMeterResult as raw
             // allocations. Its serial is taken from the project open now, the one this case
             // edits.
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
             // The menu item is ticked first, as a click in the menu would have done, so a handler
             // reading the check state sees the new level.
             rulerTrack(0)->getRuler()->getMenu()->Check(RulerVis::ID_Bars, true);
             guitest::sendMenuCommand(rulerTrack(0), RulerVis::ID_Bars);
         }},
        {"custom grid",
         [&] {
             // Any modal dialog opened while this is in scope is answered with 4. It ends with the
             // lambda, before the outer cancel answer is made.
             guitest::ModalAnswer divisions([](wxDialog*) { return 4; });
             rulerTrack(0)->getRuler()->getMenu()->Check(RulerVis::ID_CustomGrid, true);
             guitest::sendMenuCommand(rulerTrack(0), RulerVis::ID_CustomGrid);
         }},
        {"sync",
         [&] {
             // Entry 1 is the first entry after entry 0, so the box needs at least two. The
             // partner check confirms the choice took hold and was not just shown.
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
        {"notes deleted",
         [&] {
             // Row 0's note is selected, so Backspace with the select tool has something to
             // delete.
             frame->setTool(MainFrame::SelectTool);
             type(midiTrack(0), 8);
         }},
        {"copied notes pasted",
         [&] {
             // Copy then paste of row 0's selected note, with the clipboard filled by the copy
             // itself.
             frame->setTool(MainFrame::SelectTool);
             type(midiTrack(0), 'c');
             type(midiTrack(0), 'v');
         }},
        {"note moved",
         [&] {
             frame->setTool(MainFrame::SelectTool);
             // 30 pixels to the right is 0.3 s later at 100 pixels a second.
             gesture(midiTrack(0), {onTheNote, wxPoint(55, 165)});
         }},
        {"placements deleted",
         [&] {
             // With the placement tool, Backspace acts on placements, and row 0's placement is
             // selected.
             frame->setTool(MainFrame::SegmentTool);
             type(midiTrack(0), 8);
         }},
        {"note selected",
         [&] {
             frame->setTool(MainFrame::SelectTool);
             // Row 1 starts with nothing selected, so a click on its note changes the selection.
             gesture(midiTrack(1), {onTheNote});
         }},
        {"channel", [&] { choose(midiPanel(0)->getChannelChoice(), 12); }},
        {"velocity dragged", [&] { drag(midiPanel(0)->getVelocitySlider(), {90, 80}); }},
        {"notes recorded from the input",
         [&] {
             // The live pitch view's "notes" switch, then 220 Hz sung for
             // half a second while the play cursor moves.
             midiTrack(1)->getMidiDataTrack()->setRecording(true);
             // Eleven cursor positions 0.05 s apart run from 1.0 to 1.5 s.
             for (int step = 0; step <= 10; ++step)
                 midiTrack(1)->setPlayCursor(1.0 + 0.05 * step, 220.0);
         }},
        {"row height",
         [&] {
             // The lowest spacer on the screen: a row never shown has none.
             TrackSpacerWindow* spacer = nullptr;
             // The last shown spacer in row order wins.
             for (const TrackRow& row : frame->getTrackRows())
                 if (row.trackSpacer && row.trackSpacer->IsShown())
                     spacer = row.trackSpacer;
             ASSERT_NE(spacer, nullptr);
             // The event goes straight to onMouse, not through the spacer's event handler.
             auto mouse = [&](wxEventType type, int y, bool leftDown) {
                 wxMouseEvent event(type);
                 event.SetEventObject(spacer);
                 event.m_y = y;
                 event.m_leftDown = leftDown;
                 spacer->onMouse(event);
             };
             // Pressed at y 1 and let go 20 pixels lower.
             mouse(wxEVT_LEFT_DOWN, 1, true);
             mouse(wxEVT_MOTION, 21, true);
             mouse(wxEVT_LEFT_UP, 21, false);
         }},
    };
    // Each command runs with the cancel answer in place.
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

            // Made after the edit, so only dialogs opened by the command are counted, and each is
            // cancelled.
            guitest::ModalAnswer answer([](wxDialog*) { return wxID_CANCEL; });
            command.run();
            // Lets any work the command posted run before the count is read.
            guitest::pump();
            EXPECT_EQ(answer.count(), 1) << edit.what << ", then " << command.name;
            // The same pointer shows that cancelling kept the open project instead of replacing
            // it.
            EXPECT_EQ(frame->getProject(), open) << edit.what << ", then " << command.name;
        }
    }
}

// Commands that leave what a save records as it was: no edit, so Close,
// New and Quit do not ask.
TEST_F(MainFrameUnsavedEdits, CommandsThatChangeNothingAreNoEdits)
{
    // Each entry must leave the saved state as it was on the freshly saved project.
    const struct {
        const char* what;
        std::function<void()> command;
    } commands[] = {
        {"Backspace with no note selected",
         [&] {
             frame->setTool(MainFrame::SelectTool);
             // Row 1 has no selected note, so there is nothing to delete.
             type(midiTrack(1), 8);
         }},
        {"Backspace with no placement selected",
         [&] {
             frame->setTool(MainFrame::SegmentTool);
             type(midiTrack(1), 8);
         }},
        {"paste with nothing copied",
         [&] {
             frame->setTool(MainFrame::SelectTool);
             // Nothing has been copied since the project was opened.
             type(midiTrack(1), 'v');
         }},
        {"placement paste with nothing copied",
         [&] {
             frame->setTool(MainFrame::SegmentTool);
             type(midiTrack(1), 'v');
         }},
        {"click on the selected note",
         [&] {
             frame->setTool(MainFrame::SelectTool);
             // The note on row 0 is already the only selection, so clicking it again selects the
             // same thing.
             gesture(midiTrack(0), {onTheNote});
         }},
        {"click beside the notes with none selected",
         [&] {
             frame->setTool(MainFrame::SelectTool);
             gesture(midiTrack(1), {besideTheNote});
         }},
        {"velocity dragged down at its lowest",
         [&] {
             frame->setTool(MainFrame::SelectTool);
             // With ctrl held, the gesture acts on the velocity of row 0's note, which is already
             // 0.
             gesture(midiTrack(0), {onTheNote, wxPoint(25, 160), wxPoint(25, 150)}, true);
         }},
        {"click on the selected placement",
         [&] {
             frame->setTool(MainFrame::SegmentTool);
             // The click lands inside row 0's placement, which is already selected.
             gesture(midiTrack(0), {besideTheNote});
         }},
        {"pen click on a note",
         [&] {
             frame->setTool(MainFrame::PenTool);
             // A pen click on the existing note of row 1 must leave it as it was.
             gesture(midiTrack(1), {onTheNote});
         }},
        {"channel chosen again",
         [&] { choose(midiPanel(0)->getChannelChoice(), midiTrack(0)->getMidiDataTrack()->getChannel()); }},
        {"velocity slider at its value", [&] { slide(midiPanel(0)->getVelocitySlider(), 100); }},
        {"volume dragged a step away and back",
         [&] {
             // The drag ends at the value it began at, so only the intermediate step differs.
             const int at = audioPanel()->getVolumeSlider()->GetValue();
             drag(audioPanel()->getVolumeSlider(), {at + 1, at});
         }},
        {"pan dragged a step away and back",
         [&] {
             const int at = audioPanel()->getPanSlider()->GetValue();
             drag(audioPanel()->getPanSlider(), {at - 1, at});
         }},
        {"velocity dragged a step away and back",
         [&] {
             const int at = midiPanel(0)->getVelocitySlider()->GetValue();
             drag(midiPanel(0)->getVelocitySlider(), {at - 1, at});
         }},
        {"drum set chosen again", [&] { midiPanel(1)->applyPatchChoice(MidiTrackLabel::patchDrumSet); }},
        {"ruler mode chosen again", [&] { guitest::sendMenuCommand(rulerTrack(0), RulerVis::ID_AbsoluteTime); }},
    };
    // Each command gets its own freshly saved project.
    for (const auto& command : commands) {
        openSavedProject();
        command.command();
        EXPECT_FALSE(frame->isProjectChanged()) << command.what;
    }
    // Also catches errors logged by any of the commands above, not just the last one.
    EXPECT_FALSE(log.hasErrors()) << log.errorsText();
}

// Scrolling and zooming the view, or resizing the window, are not edits.
TEST_F(MainFrameUnsavedEdits, ViewingIsNotAnEdit)
{
    // View start, view length, window size and layout are all changed here, and none of them may
    // set the changed flag.
    openSavedProject();
    frame->getProject()->setViewStart(0.5);
    frame->getProject()->setViewLength(3.0);
    frame->SetSize(900, 600);
    frame->layoutTracks();
    guitest::pump();
    EXPECT_FALSE(frame->isProjectChanged());
}
