// The add-visualisation and visualisation control dialogs driven as a user
// would: the track menu's "Add visualisation..." and the MIDI panel's
// "visualisation control" button, each dialog answered through the modal
// hook; the track's list, drawing order, menu and saved file checked after.

#include "model/MeterResult.h"
#include "model/MidiDataTrack.h"
#include "testsupport/ModalAnswer.h"
#include "tracks/AddableVisualisations.h"
#include "tracks/MidiTrack.h"
#include "tracks/MidiTrackLabel.h"
#include "tracks/VisualisationAddDialog.h"
#include "tracks/VisualisationControlDialog.h"
#include "tracks/tests/ViewTestSupport.h"
#include "visualisations/Drumtrans.h"
#include "visualisations/MeterGrid.h"
#include "visualisations/MidiTrackEditor.h"
#include "visualisations/NoteGrid.h"
#include "visualisations/YinVis.h"

#include <wx/button.h>
#include <wx/listbox.h>

#include <algorithm>

using namespace viewtest;

namespace visdialogtest {

void press(wxButton* button)
{
    wxCommandEvent event(wxEVT_BUTTON, button->GetId());
    event.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(event);
}

void select(wxListBox* list, int row)
{
    list->SetSelection(row);
    wxCommandEvent event(wxEVT_LISTBOX, list->GetId());
    event.SetEventObject(list);
    event.SetInt(row);
    list->GetEventHandler()->ProcessEvent(event);
}

std::vector<std::string> listed(wxListBox* list)
{
    std::vector<std::string> rows;
    for (unsigned i = 0; i < list->GetCount(); ++i)
        rows.push_back(std::string(list->GetString(i).utf8_str()));
    return rows;
}

std::vector<std::string> names(const Track* track)
{
    std::vector<std::string> out;
    for (Visualisation* visualisation : track->getVisualisations())
        out.push_back(std::string(visualisation->getName().utf8_str()));
    return out;
}

std::vector<std::string> menuLabels(const Track* track)
{
    std::vector<std::string> out;
    for (wxMenuItem* item : track->getContextMenu()->GetMenuItems())
        if (item->GetSubMenu())
            out.push_back(std::string(item->GetItemLabelText().utf8_str()));
    return out;
}

// A kind entered by the test only: an opaque picture that goes under the
// rest, as the salience image does.
constexpr const char* standInName = "Stand-in image";

// Its views outlive the test's registration (the rows go with the fixture),
// so what they record goes to a log that lives as long as the program.
std::vector<std::string> standInCalls;

struct StandInKind {
    StandInKind()
    {
        AddableVisualisations::add({5, standInName, AddableVisualisations::everyTrack(),
                                    AddableVisualisation::Placement::UnderEverything,
                                    [](Track& track) -> Visualisation* {
                                        return new RecordingVis(&track, standInName, &standInCalls);
                                    }});
    }
    ~StandInKind() { AddableVisualisations::remove(standInName); }
};

class VisualisationDialogs : public ViewTest {
protected:
    MidiTrack* newMidiTrack()
    {
        guitest::sendMenuCommand(frame, MainFrame::ID_NewMidiTrack);
        return dynamic_cast<MidiTrack*>(frame->getTrackRows().back().track);
    }

    // Runs "Add visualisation..." on the track, and in the running dialog
    // selects the row showing choice (none when empty) and presses "Add to
    // track". The rows offered are kept in offered.
    int addThroughMenu(Track* track, const std::string& choice)
    {
        guitest::ModalAnswer answer([&](wxDialog* dialog) {
            auto* add = dynamic_cast<VisualisationAddDialog*>(dialog);
            if (!add)
                return static_cast<int>(wxID_ABORT);
            offered = listed(add->getList());
            add->CallAfter([add, choice] {
                if (!choice.empty()) {
                    EXPECT_TRUE(add->getList()->SetStringSelection(wxString::FromUTF8(choice))) << choice;
                }
                press(dynamic_cast<wxButton*>(add->FindWindow(VisualisationAddDialog::ID_Add)));
            });
            return guitest::ModalAnswer::KeepRunning;
        });
        guitest::sendMenuCommand(track, Track::ID_AddVisualisation);
        EXPECT_EQ(answer.count(), 1);
        return answer.results().empty() ? -1 : answer.results().back();
    }

    // Whether the offered rows hold these in this order (other kinds may
    // stand between them).
    bool offers(const std::vector<std::string>& kinds) const
    {
        auto next = offered.begin();
        for (const std::string& kind : kinds) {
            next = std::find(next, offered.end(), kind);
            if (next == offered.end())
                return false;
        }
        return true;
    }

    std::vector<std::string> offered;
};

} // namespace visdialogtest

using namespace visdialogtest;

TEST_F(VisualisationDialogs, TrackMenuOffersAddingAVisualisation)
{
    MidiTrack* track = newMidiTrack();
    ASSERT_NE(track, nullptr);
    wxMenuItem* item = track->getContextMenu()->FindItem(Track::ID_AddVisualisation);
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->IsEnabled());
}

// Every kind the registry offers on a MIDI track, the test's own stand-in
// (which goes under everything) included.
TEST_F(VisualisationDialogs, EachKindGoesToItsPlaceWithItsSubmenu)
{
    StandInKind standIn;
    MidiTrack* first = newMidiTrack();
    ASSERT_NE(first, nullptr);
    const std::vector<AddableVisualisation> kinds = AddableVisualisations::offeredOn(*first);
    ASSERT_FALSE(kinds.empty());
    EXPECT_STREQ(kinds.front().name, standInName);
    for (const AddableVisualisation& kind : kinds) {
        MidiTrack* track = newMidiTrack();
        ASSERT_NE(track, nullptr);
        const std::vector<Visualisation*> before = track->getVisualisations();
        const size_t submenus = menuLabels(track).size();
        frame->setProjectChanged(false);
        EXPECT_EQ(addThroughMenu(track, kind.name), wxID_OK) << kind.name;
        EXPECT_TRUE(offers({standInName, "Meter Grid", "Note Grid", "Yinvis"}));
        const std::vector<Visualisation*> after = track->getVisualisations();
        ASSERT_EQ(after.size(), before.size() + 1) << kind.name;
        const auto added = std::find_if(after.begin(), after.end(), [&](Visualisation* visualisation) {
            return std::find(before.begin(), before.end(), visualisation) == before.end();
        });
        ASSERT_NE(added, after.end()) << kind.name;
        switch (kind.placement) {
        case AddableVisualisation::Placement::OnTop: EXPECT_EQ(added, after.end() - 1) << kind.name; break;
        case AddableVisualisation::Placement::UnderEverything: EXPECT_EQ(added, after.begin()) << kind.name; break;
        case AddableVisualisation::Placement::UnderNotes:
            EXPECT_EQ(*(added + 1), track->getEditor()) << kind.name;
            break;
        }
        EXPECT_EQ(menuLabels(track).size(), submenus + 1) << kind.name;
        EXPECT_TRUE(frame->isProjectChanged()) << kind.name;
    }
    EXPECT_FALSE(log.hasErrors()) << log.errorsText();
}

TEST_F(VisualisationDialogs, BuiltInKindsAreTheRightViews)
{
    struct Case {
        const char* listed;
        const char* name;
        const char* submenu;
    };
    for (const Case& c : {Case{"Meter Grid", "Meter grid", "Meter grid"}, Case{"Note Grid", "Note grid", "Note grid"},
                          Case{"Yinvis", "Yinvis", "Yinvis"}}) {
        MidiTrack* track = newMidiTrack();
        EXPECT_EQ(addThroughMenu(track, c.listed), wxID_OK);
        EXPECT_EQ(names(track).back(), c.name);
        EXPECT_EQ(menuLabels(track).back(), c.submenu);
    }
}

TEST_F(VisualisationDialogs, NothingChosenAddsNothing)
{
    MidiTrack* track = newMidiTrack();
    const std::vector<std::string> before = names(track);
    EXPECT_EQ(addThroughMenu(track, ""), wxID_CANCEL);
    EXPECT_EQ(names(track), before);

    guitest::ModalAnswer titleBar([](wxDialog* dialog) {
        guitest::closeByTitleBar(dialog);
        return guitest::ModalAnswer::KeepRunning;
    });
    guitest::sendMenuCommand(track, Track::ID_AddVisualisation);
    ASSERT_EQ(titleBar.results().size(), 1u);
    EXPECT_EQ(titleBar.results()[0], wxID_CANCEL);
    EXPECT_EQ(names(track), before);
}

// The live pitch view needs the MIDI data of its track; the band accents,
// an opaque picture, would hide a waveform or a ruler. The grids draw
// nothing they cannot (a note grid without notes draws no line).
TEST_F(VisualisationDialogs, TracksWithoutNotesOfferNoPitchViewNorBandAccentsAndStillDraw)
{
    auto* audio = dynamic_cast<Track*>(project()->createAudioTrack());
    ASSERT_NE(audio, nullptr);
    EXPECT_EQ(addThroughMenu(audio, ""), wxID_CANCEL);
    EXPECT_TRUE(offers({"Meter Grid", "Note Grid"}));
    for (const char* kind : {"Yinvis", "Band accents"})
        EXPECT_EQ(std::find(offered.begin(), offered.end(), kind), offered.end()) << "audio track: " << kind;

    RulerTrack* track = rulerTrack();
    EXPECT_EQ(addThroughMenu(track, "Note Grid"), wxID_OK);
    EXPECT_TRUE(offers({"Meter Grid", "Note Grid"}));
    for (const char* kind : {"Yinvis", "Band accents"})
        EXPECT_EQ(std::find(offered.begin(), offered.end(), kind), offered.end()) << "ruler track: " << kind;
    EXPECT_EQ(names(track).back(), "Note grid");
    EXPECT_EQ(addThroughMenu(track, "Meter Grid"), wxID_OK);
    EXPECT_EQ(names(track).back(), "Meter grid");
    track->SetClientSize(300, 60);
    renderTrack(track);
    EXPECT_FALSE(log.hasErrors()) << log.errorsText();
}

// Added from the track menu, the band accents go under the notes: below the
// editor and a drum strip, over the salience image. The notes stay on top
// of the picture, drawn in the colours for a background.
TEST_F(VisualisationDialogs, BandAccentsGoUnderTheNotesAndTheStrips)
{
    // Every band at accent 1 for 800 frames (4.6 s): grey level 50.
    auto* meter = new MeterResult;
    meter->bars = new std::vector<double>{0.5};
    meter->beats = new std::vector<double>{0.5};
    meter->tatums = new std::vector<double>{0.5};
    meter->bandAccents = new std::vector<std::vector<double>*>;
    for (int band = 0; band < 37; ++band)
        meter->bandAccents->push_back(new std::vector<double>(800, 1.0));
    project()->setMeter(meter);

    MidiTrack* track = newMidiTrack();
    ASSERT_NE(track, nullptr);
    // 1 to 2 s at note 60 in the track's default placement.
    track->getMidiDataTrack()->addNote(0, 1.0, 1.0, 60, 100, false);
    ASSERT_NE(AddableVisualisations::addTo(*track, "FundaVis"), nullptr);
    track->insertDrumStrip(new Drumtrans(track, 50));
    EXPECT_EQ(addThroughMenu(track, "Band accents"), wxID_OK);

    VisualisationControlDialog dialog(frame, track);
    EXPECT_EQ(listed(dialog.getList()), (std::vector<std::string>{"Meter grid", "Note grid", "MIDI editor",
                                                                   "Drumtrans", "Band accents", "FundaVis"}));
    EXPECT_TRUE(track->isBackgroundShown());

    // 400 x 290 pixels for 0..4 s and notes 48..76: 100 pixels a second, 10
    // a note row. The note covers x 100..199 and rows 160..169; its outline
    // starts one row down.
    track->SetClientSize(400, 290);
    ruler()->setSpan(0.0, 4.0);
    const wxImage image = renderTrack(track);
    const auto colour = [&](int x, int y) {
        return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
    };
    EXPECT_EQ(colour(150, 161), wxColour(0, 160, 200));
    // Cairo smooths the blue hatch lines: their cores come within 30 of it.
    int hatched = 0;
    for (int x = 102; x < 198; ++x)
        for (int y = 163; y < 168; ++y)
            hatched += image.GetRed(x, y) <= 30 && image.GetGreen(x, y) <= 30 && image.GetBlue(x, y) >= 225 ? 1 : 0;
    EXPECT_GT(hatched, 10);
    // Away from the note, the strip and the grid lines: the accents.
    EXPECT_EQ(colour(50, 65), wxColour(50, 50, 50));
    EXPECT_FALSE(log.hasErrors()) << log.errorsText();
}

TEST_F(VisualisationDialogs, ControlDialogListsTopDownAndGuardsItsCommands)
{
    StandInKind standIn;
    MidiTrack* track = newMidiTrack();
    AddableVisualisations::addTo(*track, standInName);
    VisualisationControlDialog dialog(frame, track);
    wxListBox* list = dialog.getList();
    EXPECT_EQ(listed(list), (std::vector<std::string>{"Meter grid", "Note grid", "MIDI editor", "Stand-in image"}));
    EXPECT_EQ(list->GetSelection(), wxNOT_FOUND);

    const std::vector<Visualisation*> original = track->getVisualisations();
    const auto button = [&](int id) { return dynamic_cast<wxButton*>(dialog.FindWindow(id)); };
    // Nothing selected; top row up; bottom row down: the track is not touched.
    for (int id : {VisualisationControlDialog::ID_Delete, VisualisationControlDialog::ID_MoveUp,
                   VisualisationControlDialog::ID_MoveDown})
        press(button(id));
    select(list, 0);
    press(button(VisualisationControlDialog::ID_MoveUp));
    select(list, 3);
    press(button(VisualisationControlDialog::ID_MoveDown));
    EXPECT_EQ(track->getVisualisations(), original);
    EXPECT_EQ(list->GetSelection(), 3);

    // Row 2 of 4 up: it is drawn one place later and stays selected.
    select(list, 2);
    press(button(VisualisationControlDialog::ID_MoveUp));
    EXPECT_EQ(list->GetSelection(), 1);
    EXPECT_EQ(names(track), (std::vector<std::string>{"Stand-in image", "Note grid", "MIDI editor", "Meter grid"}));
    EXPECT_EQ(listed(list), (std::vector<std::string>{"Meter grid", "MIDI editor", "Note grid", "Stand-in image"}));
    press(button(VisualisationControlDialog::ID_MoveDown));
    EXPECT_EQ(list->GetSelection(), 2);
    EXPECT_EQ(track->getVisualisations(), original);

    // The editor owns the track's data: it is not offered for deletion.
    select(list, 2);
    EXPECT_FALSE(dialog.getDeleteButton()->IsEnabled());
    press(button(VisualisationControlDialog::ID_Delete));
    EXPECT_EQ(track->getVisualisations(), original);
    EXPECT_FALSE(VisualisationControlDialog::isDeletable(track->getEditor()));
    EXPECT_FALSE(VisualisationControlDialog::isDeletable(ruler()));
}

TEST_F(VisualisationDialogs, DeletedGridLeavesListMenuAndCommands)
{
    MidiTrack* track = newMidiTrack();
    VisualisationControlDialog dialog(frame, track);
    wxListBox* list = dialog.getList();
    select(list, 1);
    ASSERT_TRUE(dialog.getDeleteButton()->IsEnabled());
    frame->setProjectChanged(false);
    press(dynamic_cast<wxButton*>(dialog.FindWindow(VisualisationControlDialog::ID_Delete)));
    EXPECT_EQ(list->GetCount(), 2u);
    EXPECT_EQ(list->GetSelection(), wxNOT_FOUND);
    EXPECT_EQ(names(track), (std::vector<std::string>{"MIDI editor", "Meter grid"}));
    EXPECT_EQ(menuLabels(track), (std::vector<std::string>{"Meter grid"}));
    EXPECT_TRUE(frame->isProjectChanged());
    // The grid's commands reach nothing now (a freed grid would be reached
    // here under the address checker).
    guitest::sendMenuCommand(track, NoteGrid::ID_Hide);
    guitest::sendMenuCommand(track, NoteGrid::ID_Show);
    track->SetClientSize(300, 200);
    renderTrack(track);
}

TEST_F(VisualisationDialogs, DeletedPitchViewTakesItsPanelControls)
{
    MidiTrack* track = newMidiTrack();
    ASSERT_NE(AddableVisualisations::addTo(*track, "Yinvis"), nullptr);
    auto* view = dynamic_cast<YinVis*>(track->getVisualisations().back());
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->getGroup().isPlaced());
    const wxWeakRef<wxWindow> onButton(view->getOnButton());
    ASSERT_TRUE(onButton);
    VisualisationControlDialog dialog(frame, track);
    select(dialog.getList(), 0);
    press(dynamic_cast<wxButton*>(dialog.FindWindow(VisualisationControlDialog::ID_Delete)));
    EXPECT_EQ(names(track), (std::vector<std::string>{"MIDI editor", "Note grid", "Meter grid"}));
    guitest::pump();
    EXPECT_FALSE(onButton);
    guitest::sendMenuCommand(track, YinVis::ID_Show);
    EXPECT_FALSE(log.hasErrors()) << log.errorsText();
}

TEST_F(VisualisationDialogs, PanelButtonRunsTheControlDialogAndItsAdd)
{
    MidiTrack* track = newMidiTrack();
    auto* panel = dynamic_cast<MidiTrackLabel*>(track->getLabel());
    ASSERT_TRUE(panel->getVisualisationButton()->IsEnabled());
    std::vector<std::string> shown;
    int selected = wxNOT_FOUND;
    guitest::ModalAnswer answer([&](wxDialog* dialog) {
        if (auto* control = dynamic_cast<VisualisationControlDialog*>(dialog)) {
            // "Add..." runs the add dialog inside this run; then the title bar.
            control->CallAfter([&, control] {
                press(dynamic_cast<wxButton*>(control->FindWindow(VisualisationControlDialog::ID_Add)));
                shown = listed(control->getList());
                selected = control->getList()->GetSelection();
                guitest::closeByTitleBar(control);
            });
            return guitest::ModalAnswer::KeepRunning;
        }
        auto* add = dynamic_cast<VisualisationAddDialog*>(dialog);
        if (!add)
            return static_cast<int>(wxID_ABORT);
        add->CallAfter([add] {
            add->getList()->SetStringSelection("Note Grid");
            press(dynamic_cast<wxButton*>(add->FindWindow(VisualisationAddDialog::ID_Add)));
        });
        return guitest::ModalAnswer::KeepRunning;
    });
    press(panel->getVisualisationButton());
    EXPECT_EQ(answer.seen(), (std::vector<std::string>{"Visualisation control", "Add visualisation"}));
    EXPECT_EQ(answer.results(), (std::vector<int>{wxID_OK, 0}));
    EXPECT_EQ(names(track), (std::vector<std::string>{"MIDI editor", "Note grid", "Meter grid", "Note grid"}));
    EXPECT_EQ(shown, (std::vector<std::string>{"Note grid", "Meter grid", "Note grid", "MIDI editor"}));
    EXPECT_EQ(selected, 0);
}

TEST_F(VisualisationDialogs, AddedAndReorderedViewsSurviveSaveAndReopen)
{
    MidiTrack* track = newMidiTrack();
    AddableVisualisations::addTo(*track, "Yinvis");
    AddableVisualisations::addTo(*track, "Meter Grid");
    {
        VisualisationControlDialog dialog(frame, track);
        select(dialog.getList(), 1);
        press(dynamic_cast<wxButton*>(dialog.FindWindow(VisualisationControlDialog::ID_MoveUp)));
    }
    const std::vector<std::string> order{"MIDI editor", "Note grid", "Meter grid", "Meter grid", "Yinvis"};
    ASSERT_EQ(names(track), order);
    const std::string first = save("views.qvt");
    ASSERT_TRUE(reopen("views.qvt")) << log.errorsText();
    auto* loaded = dynamic_cast<MidiTrack*>(frame->getTrackRows().back().track);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(names(loaded), order);
    auto* view = dynamic_cast<YinVis*>(loaded->getVisualisations().back());
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->getGroup().isPlaced());
    EXPECT_EQ(view->getDataTrack(), loaded->getMidiDataTrack());
    EXPECT_EQ(save("views2.qvt"), first);
    // A loaded view is no construction without a track: no error.
    EXPECT_FALSE(log.hasErrors()) << log.errorsText();
}
