// Drum strips on real MIDI tracks: what the dialog's Create does to the
// track, its panel and data, where the strips go in the list, and that a
// saved project reopens with its strips in their order, drawing the same
// columns; damaged strip records refuse the file.

#include "model/MidiDataTrack.h"
#include "model/tests/AudioTestFiles.h"
#include "testsupport/ModalAnswer.h"
#include "tracks/MidiTrack.h"
#include "tracks/MidiTrackLabel.h"
#include "tracks/tests/ViewTestSupport.h"
#include "visualisations/Drumtrans.h"
#include "visualisations/DrumtransDialog.h"
#include "visualisations/MidiTrackEditor.h"
#include "visualisations/tests/DrumTestSupport.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/scrolbar.h>
#include <wx/stattext.h>

using namespace viewtest;
using namespace drumtest;

namespace {

class DrumMidiTrack : public ViewTest {
protected:
    static constexpr int width = 400;
    static constexpr int height = 240;

    MidiTrack* addTrack()
    {
        auto* track = dynamic_cast<MidiTrack*>(project()->addMidiTrack(nullptr, "Drums"));
        EXPECT_NE(track, nullptr);
        return track;
    }

    void create(MidiTrack* track, std::initializer_list<int> keys)
    {
        DrumtransDialog dialog(frame, 99, track, "");
        for (int key : keys)
            dialog.getCheckBoxes().at(checkBoxOf(key))->SetValue(true);
        dialog.createStrips();
    }

    wxImage render(MidiTrack* track)
    {
        track->SetClientSize(width, height);
        ruler()->setSpan(0.0, width / bandAccentFrameRate);
        // The meter grid draws at the marks its ruler drew last: the ruler
        // row paints first, as it does in the window.
        rulerTrack()->SetClientSize(width, rulerTrack()->GetClientSize().y);
        renderTrack(rulerTrack());
        return renderTrack(track);
    }

    MidiTrack* onlyMidiTrack() const
    {
        MidiTrack* found = nullptr;
        for (ProjectTrack* track : project()->getTracks())
            if (auto* midi = dynamic_cast<MidiTrack*>(track))
                found = midi;
        return found;
    }
};

} // namespace

TEST_F(DrumMidiTrack, CreateMakesADrumTrackWithStripsUnderTheEditor)
{
    MidiTrack* track = addTrack();
    ASSERT_NE(track, nullptr);
    MidiDataTrack* data = track->getMidiDataTrack();
    const int oldChannel = data->getChannel();
    ASSERT_NE(oldChannel, 9);
    create(track, {35, 46});
    const std::vector<Visualisation*> list = track->getVisualisations();
    ASSERT_EQ(list.size(), 5u);
    ASSERT_TRUE(dynamic_cast<Drumtrans*>(list[0]) && dynamic_cast<Drumtrans*>(list[1]));
    EXPECT_EQ(dynamic_cast<Drumtrans*>(list[0])->getKey(), 35);
    EXPECT_EQ(dynamic_cast<Drumtrans*>(list[1])->getKey(), 46);
    EXPECT_EQ(list[2], track->getEditor());
    EXPECT_EQ(track->getLowNote(), 35);
    EXPECT_EQ(track->getHighNote(), 46);
    EXPECT_TRUE(track->isBackgroundShown());
    EXPECT_EQ(data->getChannel(), 9);
    MidiTrackLabel* panel = track->getMidiLabel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->getPatchText()->GetLabel(), "Drumset");
    EXPECT_EQ(panel->getChannelChoice()->GetSelection(), 9);
    // The panel's note scroll bar shows the new range (its position counts
    // down from the top note).
    EXPECT_EQ(panel->getNoteScrollBar()->GetThumbSize(), 46 - 35);
    // The channel the track had is the project's again.
    EXPECT_EQ(project()->allocateMidiChannel(), oldChannel);
    project()->releaseMidiChannel(oldChannel);
}

TEST_F(DrumMidiTrack, StripsDrawUnderTheNotesAndTheFlagFollowsThem)
{
    project()->setMeter(madeUpMeter());
    MidiTrack* track = addTrack();
    ASSERT_NE(track, nullptr);
    create(track, {35, 38});
    // Range 35..38 over 240 pixels: key 35 fills rows 180 to 239.
    const wxImage image = render(track);
    const std::vector<Drumtrans*> strips = stripsOf(track);
    const std::vector<int> kick = asInts(expectedLevels(project(), strips[0]->getWeights(), width));
    const std::vector<int> row = rowLevels(image, 200, width);
    // The editor draws its placement frames over the strips; away from them
    // the strip's levels show.
    int matching = 0;
    for (int x = 0; x < width; ++x)
        matching += row[x] == kick[x] ? 1 : 0;
    EXPECT_GT(matching, width / 2) << differences(row, kick);

    strips[0]->setVisible(false);
    EXPECT_TRUE(track->isBackgroundShown());
    strips[1]->setVisible(false);
    EXPECT_FALSE(track->isBackgroundShown());
}

// Saved and reopened: the strips come back in their order with their keys
// and visibility, the flag follows the shown strips, the second save equals
// the first, and the strips draw the columns they drew before (the reopened
// project holds 36 band signals, the analysis 37).
TEST_F(DrumMidiTrack, SaveAndReopenKeepsStripsOrderAndPicture)
{
    audiotest::TempDir dir;
    audiotest::writeWav(dir.file("beat.wav"), 1, 44100, 3 * 44100);
    ASSERT_NE(frame->importAudio(dir.file("beat.wav")), nullptr) << log.errorsText();
    project()->setMeter(madeUpMeter());
    MidiTrack* track = addTrack();
    ASSERT_NE(track, nullptr);
    create(track, {38, 42});
    std::vector<Drumtrans*> strips = stripsOf(track);
    strips[1]->setVisible(false);
    const wxImage before = render(track);

    ASSERT_TRUE(frame->saveProject(file("drums.qvt"))) << log.errorsText();
    const std::string saved = readFile(file("drums.qvt"));
    ASSERT_TRUE(frame->loadProject(file("drums.qvt"))) << log.errorsText();
    EXPECT_FALSE(log.hasErrors()) << log.errorsText();
    MidiTrack* reopened = onlyMidiTrack();
    ASSERT_NE(reopened, nullptr);
    const std::vector<Visualisation*> list = reopened->getVisualisations();
    ASSERT_EQ(list.size(), 5u);
    auto* snare = dynamic_cast<Drumtrans*>(list[0]);
    auto* hihat = dynamic_cast<Drumtrans*>(list[1]);
    ASSERT_TRUE(snare && hihat);
    EXPECT_EQ(snare->getKey(), 38);
    EXPECT_EQ(hihat->getKey(), 42);
    EXPECT_TRUE(snare->isVisible());
    EXPECT_FALSE(hihat->isVisible());
    EXPECT_EQ(snare->getPresetRow(), 3);
    EXPECT_EQ(list[2], reopened->getEditor());
    EXPECT_TRUE(reopened->isBackgroundShown());
    // The drum set on channel 10, as Create showed it.
    ASSERT_NE(reopened->getMidiLabel(), nullptr);
    EXPECT_EQ(reopened->getMidiLabel()->getPatchText()->GetLabel(), "Drumset");
    EXPECT_EQ(reopened->getMidiLabel()->getChannelChoice()->GetSelection(), 9);

    const wxImage after = render(reopened);
    for (int y : {0, 100, 200, 239})
        EXPECT_EQ(rowLevels(after, y, width), rowLevels(before, y, width)) << y;

    ASSERT_TRUE(frame->saveProject(file("again.qvt"))) << log.errorsText();
    EXPECT_EQ(readFile(file("again.qvt")), saved);

    snare->setVisible(false);
    EXPECT_FALSE(reopened->isBackgroundShown());
}

TEST_F(DrumMidiTrack, DamagedStripRecordsRefuseTheFile)
{
    MidiTrack* track = addTrack();
    ASSERT_NE(track, nullptr);
    create(track, {38});
    ASSERT_TRUE(frame->saveProject(file("drums.qvt"))) << log.errorsText();
    const std::vector<std::string> fileLines = lines(readFile(file("drums.qvt")));
    const size_t index = findRecord(fileLines, "Drumtrans");
    const std::vector<std::string> record = words(fileLines[index]);
    ASSERT_EQ(record.size(), 5u);
    EXPECT_EQ(record[3], "38");

    struct Case {
        size_t item;
        std::string value;
        std::string error;
    };
    const std::vector<Case> cases{
        {2, "-1", "not on a MIDI track"},
        {2, "0", "not on a MIDI track"},      // the project
        {3, "128", "key outside 0..127"},
        {3, "-1", "key outside 0..127"},
        {4, "maybe", "cannot be read"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> damaged = record;
        damaged[c.item] = c.value;
        writeFile(file("damaged.qvt"), withRecord(fileLines, index, damaged));
        log.clear();
        frame->setProjectChanged(false);
        EXPECT_FALSE(frame->loadProject(file("damaged.qvt"))) << c.value;
        EXPECT_TRUE(log.contains(c.error, wxLOG_Error)) << c.value << ": " << log.errorsText();
    }
}

// The command's last step: the modal dialog for the chosen track; Create
// there makes the strips, the title bar's close box nothing.
TEST_F(DrumMidiTrack, TheCommandsDialogRunsModallyForItsTrack)
{
    MidiTrack* track = addTrack();
    ASSERT_NE(track, nullptr);
    bool create = false;
    guitest::ModalAnswer answer([&](wxDialog* shown) {
        auto* dialog = dynamic_cast<DrumtransDialog*>(shown);
        EXPECT_NE(dialog, nullptr);
        EXPECT_EQ(shown->GetId(), 99);
        if (!dialog || !create) {
            guitest::closeByTitleBar(shown);
            return guitest::ModalAnswer::KeepRunning;
        }
        dialog->getCheckBoxes()[2]->SetValue(true); // "Ac. Snare"
        wxButton* button = dialog->getCreateButton();
        shown->CallAfter([button] {
            wxCommandEvent click(wxEVT_BUTTON, button->GetId());
            click.SetEventObject(button);
            button->ProcessWindowEvent(click);
        });
        return guitest::ModalAnswer::KeepRunning;
    });
    DrumtransDialog::run(frame, track);
    EXPECT_TRUE(stripsOf(track).empty());
    EXPECT_NE(track->getMidiDataTrack()->getChannel(), 9);
    create = true;
    DrumtransDialog::run(frame, track);
    ASSERT_EQ(stripsOf(track).size(), 1u);
    EXPECT_EQ(stripsOf(track)[0]->getKey(), 38);
    EXPECT_EQ(answer.count(), 2);
    EXPECT_EQ(answer.results(), (std::vector<int>{0, 0}));
}
