// The MIDI import dialog: its list and texts, its three endings, and an import
// run through it.

#include "dialogs/DialogMidiImportUi.h"
#include "dialogs/MidiImportDialog.h"
#include "midifile/MidiFile.h"
#include "model/MidiDataTrack.h"
#include "model/Project.h"
#include "model/tests/FakeViews.h"
#include "testsupport/CapturingLog.h"
#include "testsupport/GuiTest.h"
#include "testsupport/ModalAnswer.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/listbox.h>
#include <wx/stattext.h>

#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

enum class Ending { Import, Cancel, CloseBox };

void clickButton(wxDialog* dialog, int id)
{
    wxWindow* button = dialog->FindWindow(id);
    wxCommandEvent event(wxEVT_BUTTON, id);
    event.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(event);
}

// Runs the dialog modally, selects the given rows, and ends it as asked.
int run(MidiImportDialog* dialog, Ending ending, std::vector<int> rows)
{
    // For CloseBox the dialog is closed by its title bar at once; otherwise rows are selected and
    // a button clicked from inside the modal loop.
    guitest::ModalAnswer answer([ending, rows](wxDialog* shown) {
        if (ending == Ending::CloseBox) {
            guitest::closeByTitleBar(shown);
            return guitest::ModalAnswer::KeepRunning;
        }
        shown->CallAfter([shown, ending, rows] {
            auto* list = static_cast<wxListBox*>(shown->FindWindow(MidiImportDialog::ID_TrackList));
            // Each row stays selected only in a list that allows several selections; the test
            // expects both rows 2 and 0 afterward.
            for (int row : rows)
                list->SetSelection(row);
            clickButton(shown, ending == Ending::Import ? MidiImportDialog::ID_Import : MidiImportDialog::ID_Cancel);
        });
        return guitest::ModalAnswer::KeepRunning;
    });
    const int result = dialog->ShowModal();
    EXPECT_EQ(answer.count(), 1);
    // run leaves the dialog alive, so the caller can still read getSelections before destroying
    // it.
    EXPECT_FALSE(dialog->IsBeingDeleted());
    return result;
}

} // namespace

TEST(MidiImportDialog, ListTextsAndEndings)
{
    for (Ending ending : {Ending::Import, Ending::Cancel, Ending::CloseBox}) {
        auto* dialog = new MidiImportDialog(nullptr);
        EXPECT_EQ(dialog->GetTitle(), "MIDI import");
        EXPECT_EQ(dialog->GetName(), "dialog");
        // Three strings are copied from the vector's data into the list's items.
        dialog->setTrackNames(wxArrayString(3, std::vector<wxString>{"Track 0", "Piano", "Track 2"}.data()));
        dialog->setFileName("/tmp/song.mid");
        // An empty notice hides the notice text.
        dialog->setNotice("");
        auto* list = static_cast<wxListBox*>(dialog->FindWindow(MidiImportDialog::ID_TrackList));
        EXPECT_EQ(list->GetCount(), 3u);
        EXPECT_EQ(list->GetString(1), "Piano");
        EXPECT_EQ(dialog->FindWindow(MidiImportDialog::ID_FileName)->GetLabel(), "/tmp/song.mid");
        EXPECT_FALSE(dialog->FindWindow(MidiImportDialog::ID_Notice)->IsShown());
        EXPECT_FALSE(dialog->FindWindow(MidiImportDialog::ID_ImportAll)->IsEnabled());
        EXPECT_EQ(dialog->FindWindow(MidiImportDialog::ID_Import)->GetName(), "ImportButton");
        EXPECT_EQ(dialog->FindWindow(MidiImportDialog::ID_Cancel)->GetToolTipText(), "Cancel MIDI import");

        const int result = run(dialog, ending, {2, 0});
        // Import ends with wxID_OK; Cancel and the close box both end with wxID_CANCEL.
        EXPECT_EQ(result, ending == Ending::Import ? wxID_OK : wxID_CANCEL);
        if (ending == Ending::Import) {
            // The rows come back in ascending order although they were selected as 2, then 0.
            EXPECT_EQ(dialog->getSelections(), (std::vector<int>{0, 2}));
        }
        dialog->Destroy();
        guitest::pump();
    }
}

TEST(MidiImportDialog, ANoticeIsShown)
{
    auto* dialog = new MidiImportDialog(nullptr);
    // A non-empty notice is shown with its text as given.
    dialog->setNotice("(c) 2026 Someone");
    EXPECT_TRUE(dialog->FindWindow(MidiImportDialog::ID_Notice)->IsShown());
    EXPECT_EQ(dialog->FindWindow(MidiImportDialog::ID_Notice)->GetLabel(), "(c) 2026 Someone");
    dialog->Destroy();
    guitest::pump();
}

TEST(DialogMidiImportUi, ImportRunsThroughTheDialog)
{
    CapturingLog log;
    FakeHost host;
    Project project;
    project.addRulerTrack();
    DialogMidiImportUi ui;
    MidiImportUi::install(&ui);

    // mkstemp rewrites the X's in place, so the path must be a writable array; the descriptor it
    // returns is closed at once and MidiFile_save writes to the path.
    char path[] = "/tmp/korbelt-midi-dialog-XXXXXX";
    close(mkstemp(path));
    MidiFile* file = MidiFile_new(1, MIDI_FILE_DIVISION_PPQ, 480);
    // The file gets an empty first track and a second track holding one note.
    MidiFile_createTrack(file);
    MidiFileTrack_createNote(MidiFile_createTrack(file), 480, 960, 0, 60, 100, 0);
    MidiFile_save(file, path);
    MidiFile_free(file);

    guitest::ModalAnswer answer([](wxDialog* shown) {
        shown->CallAfter([shown] {
            // Row 1 is the track that holds the note.
            static_cast<wxListBox*>(shown->FindWindow(MidiImportDialog::ID_TrackList))->SetSelection(1);
            clickButton(shown, MidiImportDialog::ID_Import);
        });
        return guitest::ModalAnswer::KeepRunning;
    });
    project.importMidi(path);
    MidiImportUi::install(nullptr);
    std::remove(path);
    // Only the chosen row is imported, and its one note must be found between 0 and 60.
    ASSERT_EQ(project.getMidiTrackNames(), (std::vector<std::string>{"Track 1"}));
    EXPECT_EQ(project.getMidiDataTrack(0)->getAllNotes(0.0, 60.0).size(), 1u);
    EXPECT_EQ(answer.count(), 1);
    guitest::pump();
}
