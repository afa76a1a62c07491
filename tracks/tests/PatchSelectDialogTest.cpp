// The General MIDI patch chooser, run from a MIDI panel's "..." button as a
// user does: the tree's rows, which items enable "Select", the result and
// panel text of a choice, Cancel and the title bar's close box.

#include "model/MidiDataTrack.h"
#include "testsupport/ModalAnswer.h"
#include "tracks/MidiPreview.h"
#include "tracks/MidiTrack.h"
#include "tracks/MidiTrackLabel.h"
#include "tracks/PatchSelectDialog.h"
#include "tracks/tests/ViewTestSupport.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/stattext.h>
#include <wx/treectrl.h>

using namespace viewtest;

namespace patchtest {

// Installs itself through MidiPreview::install while it lives and installs nullptr when destroyed,
// so each program change sent in between is kept in sent as a (channel, program) pair. A test
// makes one before the choice it watches, and a new one per case, so sent holds only that case's
// changes.
struct ProgramChanges : MidiPreview {
    ProgramChanges() { MidiPreview::install(this); }
    ~ProgramChanges() override { MidiPreview::install(nullptr); }
    void sendProgramChange(unsigned char channel, unsigned char program) override
    {
        sent.emplace_back(channel, program);
    }
    std::vector<std::pair<int, int>> sent;
};

// Each test starts from a new MIDI track added through the main frame's menu command, with that
// track and its MIDI panel kept for the test's body.
class PatchChooser : public ViewTest {
protected:
    void SetUp() override
    {
        ViewTest::SetUp();
        guitest::sendMenuCommand(frame, MainFrame::ID_NewMidiTrack);
        // The new track is taken as the last row, which relies on the menu command putting its row
        // at the end.
        track = dynamic_cast<MidiTrack*>(frame->getTrackRows().back().track);
        ASSERT_NE(track, nullptr);
        panel = track->getMidiLabel();
        ASSERT_NE(panel, nullptr);
    }

    // Presses "..." and, once the dialog's modal run has started, does what
    // act does with it; gives the run's result.
    int choose(const std::function<void(PatchSelectDialog&)>& act)
    {
        // Runs at the start of a modal run. Any dialog other than the patch chooser is answered
        // with Cancel at once. For the chooser, act is deferred with CallAfter so that it runs
        // inside the modal loop, and KeepRunning leaves the run open until act ends it with a
        // button or Close.
        guitest::ModalAnswer answer([&](wxDialog* dialog) {
            auto* chooser = dynamic_cast<PatchSelectDialog*>(dialog);
            if (!chooser)
                return static_cast<int>(wxID_CANCEL);
            chooser->CallAfter([chooser, &act] { act(*chooser); });
            return static_cast<int>(guitest::ModalAnswer::KeepRunning);
        });
        pressButton(panel->getPatchButton());
        // Exactly one modal run is expected per press of "..."; -1 stands for no recorded result,
        // which no test expects.
        EXPECT_EQ(answer.count(), 1);
        return answer.results().empty() ? -1 : answer.results().front();
    }

    // Searches the whole tree from the root by item text. A failed ASSERT here returns only from
    // pick, so the caller goes on with the earlier selection while the test is already marked
    // failed.
    static void pick(PatchSelectDialog& dialog, const wxString& name)
    {
        wxTreeCtrl* tree = dialog.getTree();
        const wxTreeItemId item = findTreeItem(tree, tree->GetRootItem(), name);
        ASSERT_TRUE(item.IsOk()) << name;
        tree->SelectItem(item);
    }

    MidiTrack* track = nullptr;
    MidiTrackLabel* panel = nullptr;
};

} // namespace patchtest

using namespace patchtest;

TEST_F(PatchChooser, TreeHoldsTheCategoriesInOrderThenTheDrumSet)
{
    // Built directly, without a modal run, so the state right after construction is checked: the
    // root is open and nothing is selected, so Select is off.
    PatchSelectDialog dialog(frame, panel);
    wxTreeCtrl* tree = dialog.getTree();
    const wxTreeItemId root = tree->GetRootItem();
    EXPECT_EQ(tree->GetItemText(root), "General MIDI 1");
    EXPECT_TRUE(tree->IsExpanded(root));
    EXPECT_FALSE(dialog.getSelectButton()->IsEnabled());

    std::vector<PatchSelectDialog::Patch> rows;
    std::vector<std::string> categories;
    wxTreeItemIdValue cookie;
    wxTreeItemId last;
    // Root children that carry item data are patches listed straight under the root, not
    // categories, so they are skipped. The last child is remembered to check that it is the drum
    // set.
    for (wxTreeItemId category = tree->GetFirstChild(root, cookie); category.IsOk();
         category = tree->GetNextChild(root, cookie)) {
        last = category;
        if (tree->GetItemData(category))
            continue;
        categories.push_back(std::string(tree->GetItemText(category).utf8_str()));
        EXPECT_FALSE(tree->IsExpanded(category));
        wxTreeItemIdValue inner;
        for (wxTreeItemId item = tree->GetFirstChild(category, inner); item.IsOk();
             item = tree->GetNextChild(category, inner)) {
            auto* data = dynamic_cast<PatchSelectDialog::PatchData*>(tree->GetItemData(item));
            ASSERT_NE(data, nullptr);
            EXPECT_EQ(data->name, tree->GetItemText(item));
            // The category index is the position among the categories seen so far. The name check
            // compares with patches() at the same index, so the tree must list the patches in the
            // table's order.
            rows.push_back({static_cast<int>(categories.size()) - 1, data->program, nullptr});
            EXPECT_EQ(std::string(data->name.utf8_str()), PatchSelectDialog::patches()[rows.size() - 1].name);
        }
    }
    EXPECT_EQ(categories, (std::vector<std::string>{"Piano", "Organ", "Bass", "Ensemble", "Guitar", "Ethnic", "Brass"}));
    // Seventeen patches spread over the seven categories.
    ASSERT_EQ(rows.size(), 17u);
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].category, PatchSelectDialog::patches()[i].category) << i;
        EXPECT_EQ(rows[i].program, PatchSelectDialog::patches()[i].program) << i;
    }
    ASSERT_TRUE(last.IsOk());
    EXPECT_EQ(tree->GetItemText(last), "Drumset");
    auto* drums = dynamic_cast<PatchSelectDialog::PatchData*>(tree->GetItemData(last));
    ASSERT_NE(drums, nullptr);
    EXPECT_EQ(drums->program, MidiTrackLabel::patchDrumSet);
}

TEST_F(PatchChooser, OnlyPatchesAndTheDrumSetEnableSelect)
{
    const int result = choose([](PatchSelectDialog& dialog) {
        const struct {
            const char* item;
            bool enabled;
        } cases[] = {{"Organ", false}, {"Rock Organ", true}, {"General MIDI 1", false}, {"Drumset", true},
                     {"Brass", false}};
        for (const auto& c : cases) {
            pick(dialog, c.item);
            EXPECT_EQ(dialog.getSelectButton()->IsEnabled(), c.enabled) << c.item;
        }
        // Select with a category chosen does nothing; the run goes on.
        pressButton(dialog.getSelectButton());
        // Pressing Select while a category is chosen neither ends the run nor gives a result.
        EXPECT_TRUE(dialog.IsModal());
        pressButton(dialog.getCancelButton());
    });
    EXPECT_EQ(result, MidiTrackLabel::patchCancelled);
}

TEST_F(PatchChooser, ChoosingAPatchReturnsItsProgramSetsThePanelAndSendsTheProgramChange)
{
    // The panel shows at most the first 12 characters of a name. For example, "Electric Bass
    // (finger)" becomes "Electric Bas", while shorter names such as "Rock Organ" show whole.
    const struct {
        const char* name;
        int program;
        const char* shown;
    } cases[] = {
        {"Electric Bass (finger)", 33, "Electric Bas"},
        {"Rock Organ", 18, "Rock Organ"},
        {"Soprano Sax", 64, "Soprano Sax"},
        {"Drumset", MidiTrackLabel::patchDrumSet, "Drumset"},
    };
    for (const auto& c : cases) {
        ProgramChanges changes;
        // The project is marked unchanged first, so the changed flag checked below can only come
        // from the choice.
        frame->setProjectChanged(false);
        const int result = choose([&c](PatchSelectDialog& dialog) {
            pick(dialog, c.name);
            pressButton(dialog.getSelectButton());
        });
        EXPECT_EQ(result, c.program) << c.name;
        EXPECT_EQ(panel->getPatchText()->GetLabel(), c.shown);
        EXPECT_TRUE(frame->isProjectChanged()) << c.name;
        MidiDataTrack* data = track->getMidiDataTrack();
        // Channels are zero-based here, so 9 is channel 10. Choosing the drum set moves the data
        // to that channel instead of storing a program.
        if (c.program == MidiTrackLabel::patchDrumSet) {
            // The drum set takes channel 10 and sends nothing.
            EXPECT_EQ(data->getChannel(), 9);
            EXPECT_TRUE(changes.sent.empty());
        } else {
            EXPECT_EQ(data->getProgram(), c.program);
            ASSERT_EQ(changes.sent.size(), 1u) << c.name;
            EXPECT_EQ(changes.sent[0].first, data->getChannel());
            EXPECT_EQ(changes.sent[0].second, c.program);
        }
    }
    EXPECT_FALSE(log.hasErrors()) << log.errorsText();
}

// What the panel shows after a choice comes back when the project is
// reopened: the instrument is read from the data's channel and program.
TEST_F(PatchChooser, TheChosenInstrumentIsShownAgainAfterReopening)
{
    for (const char* name : {"Acoustic Grand", "Electric Bass (finger)", "Sitar", "Drumset"}) {
        SCOPED_TRACE(name);
        choose([name](PatchSelectDialog& dialog) {
            pick(dialog, name);
            pressButton(dialog.getSelectButton());
        });
        const wxString shown = panel->getPatchText()->GetLabel();
        const int channel = track->getMidiDataTrack()->getChannel();
        // Each round saves and reopens, so the next round starts from the reopened project.
        save("patch.qvt");
        ASSERT_TRUE(reopen("patch.qvt")) << log.errorsText();
        // Loading builds new windows, so the fixture's track and panel pointers are taken again
        // before they are used.
        track = dynamic_cast<MidiTrack*>(frame->getTrackRows().back().track);
        ASSERT_NE(track, nullptr);
        panel = track->getMidiLabel();
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->getPatchText()->GetLabel(), shown);
        // The channel choice's selection index equals the zero-based channel.
        EXPECT_EQ(panel->getChannelChoice()->GetSelection(), channel);
    }
    EXPECT_FALSE(log.hasErrors()) << log.errorsText();
}

// Programs the chooser does not list are shown by their General MIDI name,
// cut as the chooser cuts its names; channel 10 is the drum set whatever the
// program.
TEST_F(PatchChooser, ShownNamesOfChannelsAndPrograms)
{
    const struct {
        int channel;
        int program;
        const char* shown;
    } cases[] = {
        {0, 0, "Acoustic Gra"},  {3, 27, "El. Clean Gu"}, {0, 73, "Flute"},      {15, 127, "Gunshot"},
        {0, 80, "Lead 1 (squa"},  {9, 0, "Drumset"},       {9, 73, "Drumset"},    {0, 104, "Sitar"},
    };
    // Channel 9 shows "Drumset" whatever the program, as the {9, 73} case shows. Other programs
    // show their General MIDI name cut to 12 characters, e.g. program 80 gives "Lead 1 (squa".
    for (const auto& c : cases)
        EXPECT_EQ(PatchSelectDialog::shownName(c.channel, c.program), c.shown) << c.channel << " " << c.program;
}

// Channel 10 chosen by hand is the drum set at once, and a channel chosen
// away from it shows the program again, as a reopened project shows them.
TEST_F(PatchChooser, AChannelChosenByHandShowsItsInstrument)
{
    choose([](PatchSelectDialog& dialog) {
        pick(dialog, "Sitar");
        pressButton(dialog.getSelectButton());
    });
    wxChoice* channels = panel->getChannelChoice();
    for (const auto& [channel, shown] : {std::make_pair(9, "Drumset"), std::make_pair(2, "Sitar")}) {
        // SetSelection alone sends no wxEVT_CHOICE event, so the event is built with the channel
        // as its int and handed to the control's handler, as a user's choice would be.
        channels->SetSelection(channel);
        wxCommandEvent event(wxEVT_CHOICE, channels->GetId());
        event.SetEventObject(channels);
        event.SetInt(channel);
        channels->GetEventHandler()->ProcessEvent(event);
        EXPECT_EQ(track->getMidiDataTrack()->getChannel(), channel);
        EXPECT_EQ(panel->getPatchText()->GetLabel().ToStdString(), shown) << channel;
    }
    EXPECT_FALSE(log.hasErrors()) << log.errorsText();
}

TEST_F(PatchChooser, CancelAndTheCloseBoxChooseNothing)
{
    // The panel text is set directly, so the unchanged "Sitar" at the end shows that neither way
    // of leaving touched it.
    panel->setPatchName("Sitar");
    const int channel = track->getMidiDataTrack()->getChannel();
    ProgramChanges changes;
    frame->setProjectChanged(false);
    EXPECT_EQ(choose([](PatchSelectDialog& dialog) {
                  pick(dialog, "Trumpet");
                  pressButton(dialog.getCancelButton());
              }),
              MidiTrackLabel::patchCancelled);
    EXPECT_EQ(choose([](PatchSelectDialog& dialog) {
                  pick(dialog, "Trumpet");
                  // Close sends a close event, as the title bar's close box does, and the run must
                  // still end with patchCancelled.
                  dialog.Close();
              }),
              MidiTrackLabel::patchCancelled);
    EXPECT_EQ(panel->getPatchText()->GetLabel(), "Sitar");
    EXPECT_EQ(track->getMidiDataTrack()->getChannel(), channel);
    EXPECT_TRUE(changes.sent.empty());
    // Neither Cancel nor Close marks the project changed, and no program change was sent.
    EXPECT_FALSE(frame->isProjectChanged());
    EXPECT_FALSE(log.hasErrors()) << log.errorsText();
}
