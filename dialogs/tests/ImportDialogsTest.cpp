// The audio import's dialogs: the separate/mono question with its title-bar
// close, the progress dialog, and an import run through them.

#include "dialogs/DialogAudioImportUi.h"
#include "dialogs/ImportAudioDialog.h"
#include "dialogs/ProcessDialog.h"
#include "model/Project.h"
#include "model/tests/AudioTestFiles.h"
#include "model/tests/FakeViews.h"
#include "testsupport/CapturingLog.h"
#include "testsupport/GuiTest.h"
#include "testsupport/ModalAnswer.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/gauge.h>
#include <wx/stattext.h>

#include <string>

namespace {

enum class Answer { Separate, MonoMix, CloseBox };

// For CloseBox the answer closes the dialog by its title bar at once; for a button it queues a
// click into the modal loop.
int runQuestion(Answer act)
{
    auto* dialog = new ImportAudioDialog(nullptr);
    guitest::ModalAnswer answer([act](wxDialog* shown) {
        if (act == Answer::CloseBox) {
            guitest::closeByTitleBar(shown);
            return guitest::ModalAnswer::KeepRunning;
        }
        shown->CallAfter([shown, act] {
            const int id = act == Answer::MonoMix ? ImportAudioDialog::ID_MonoMix : ImportAudioDialog::ID_Separate;
            wxWindow* button = shown->FindWindow(id);
            wxCommandEvent click(wxEVT_BUTTON, id);
            click.SetEventObject(button);
            button->GetEventHandler()->ProcessEvent(click);
        });
        return guitest::ModalAnswer::KeepRunning;
    });
    const int result = dialog->ShowModal();
    // Exactly one modal dialog must have been met.
    EXPECT_EQ(answer.count(), 1);
    // The dialog is still there for its caller to destroy.
    EXPECT_FALSE(dialog->IsBeingDeleted());
    dialog->Destroy();
    guitest::pump();
    return result;
}

} // namespace

TEST(ImportAudioDialog, ResultsFollowTheChoice)
{
    EXPECT_EQ(runQuestion(Answer::Separate), ImportAudioDialog::SeparateTracks);
    EXPECT_EQ(runQuestion(Answer::MonoMix), ImportAudioDialog::MonoMix);
    // Closing by the title bar gives the same result as the Separate button.
    EXPECT_EQ(runQuestion(Answer::CloseBox), ImportAudioDialog::SeparateTracks);
}

TEST(ImportAudioDialog, ControlsCarryTheirTextsAndNames)
{
    auto* dialog = new ImportAudioDialog(nullptr);
    EXPECT_EQ(dialog->GetTitle(), "Import Audio");
    EXPECT_EQ(dialog->GetName(), "dialog");
    struct Control {
        int id;
        const char* name;
        const char* text;
    };
    const Control controls[] = {
        {ImportAudioDialog::ID_MonoMix, "WxButton1", "Mono mix"},
        {ImportAudioDialog::ID_Separate, "separateButton_", "Separate tracks"},
        {ImportAudioDialog::ID_ThirdLine, "WxStaticText2", "separate tracks or to create a mono mix?"},
        {ImportAudioDialog::ID_SecondLine, "WxStaticText1", "channels. Do you wish to import them as"},
        {ImportAudioDialog::ID_DescriptionText, "descriptionText_", "The selected audio file contains multiple"},
    };
    // ASSERT stops at the first missing control, so GetName and GetLabel are never called on null.
    for (const Control& c : controls) {
        wxWindow* control = dialog->FindWindow(c.id);
        ASSERT_NE(control, nullptr) << c.name;
        EXPECT_EQ(control->GetName(), c.name);
        EXPECT_EQ(control->GetLabel(), c.text);
    }
    // Both buttons fully inside the dialog and apart from each other.
    const wxRect separate = dialog->FindWindow(ImportAudioDialog::ID_Separate)->GetRect();
    const wxRect mono = dialog->FindWindow(ImportAudioDialog::ID_MonoMix)->GetRect();
    // Only the Mono mix button's right edge is checked against the client width, besides the two
    // buttons not overlapping.
    EXPECT_FALSE(separate.Intersects(mono));
    EXPECT_LE(mono.GetRight(), dialog->GetClientSize().x);
    dialog->Destroy();
    guitest::pump();
}

TEST(ProcessDialog, TitleGaugeAndCancel)
{
    auto* dialog = new ProcessDialog(nullptr);
    EXPECT_EQ(dialog->GetTitle(), "Working");
    EXPECT_EQ(dialog->GetId(), 1);
    // A new dialog starts with range 100 and value 0 until setMessage sets the real range.
    EXPECT_EQ(dialog->getGauge()->GetRange(), 100);
    EXPECT_EQ(dialog->getGauge()->GetValue(), 0);
    EXPECT_EQ(dialog->FindWindow(ProcessDialog::ID_Cancel)->GetName(), "cancelbutton");

    // Range 199 is kept as given; setProgress(200) below is clamped to 199, and setMessage with
    // range 0 makes it 1.
    dialog->setMessage("Caching 2 channels, 44.1 kHz", 199);
    EXPECT_EQ(dialog->GetTitle(), "Caching 2 channels, 44.1 kHz");
    EXPECT_EQ(dialog->getGauge()->GetRange(), 199);
    dialog->setProgress(100);
    EXPECT_EQ(dialog->getGauge()->GetValue(), 100);
    dialog->setProgress(200);   // the final partial block
    EXPECT_EQ(dialog->getGauge()->GetValue(), 199);
    dialog->setMessage("short", 0);
    EXPECT_EQ(dialog->getGauge()->GetRange(), 1);

    EXPECT_FALSE(dialog->isAborted());
    // onCancel is called directly here; it raises the flag and sets the title.
    dialog->onCancel();
    EXPECT_TRUE(dialog->isAborted());
    EXPECT_EQ(dialog->GetTitle(), "Aborting...");

    dialog->Show();
    guitest::pump();
    // Close only hides the dialog; it must stay undeleted for its owner to Destroy.
    dialog->Close();
    guitest::pump();
    EXPECT_FALSE(dialog->IsShown());
    EXPECT_FALSE(dialog->IsBeingDeleted());
    dialog->Destroy();
    guitest::pump();
}

TEST(DialogAudioImportUi, ImportAsksShowsProgressAndRefusesOtherRates)
{
    audiotest::TempDir dir;
    // Two channels at 44100 Hz for the accepted file, 48000 Hz for the one the import refuses.
    audiotest::writeWav(dir.file("song.wav"), 2, 44100, 4096 * 120);
    audiotest::writeWav(dir.file("fast.wav"), 2, 48000, 1000);

    FakeHost host;
    host.projectDir = dir.path();
    Project project;
    project.addRulerTrack();
    DialogAudioImportUi ui;
    // The project's audio import talks to this ui until install(nullptr) below.
    AudioImportUi::install(&ui);

    {
        // Every modal dialog is answered MonoMix at once; seen must list only the question, so the
        // modeless progress dialog never ran modally.
        guitest::ModalAnswer answer([](wxDialog*) { return int(ImportAudioDialog::MonoMix); });
        CapturingLog log;
        ProjectTrack* track = project.importAudio(dir.file("song.wav"));
        ASSERT_NE(track, nullptr);
        // The track takes the file's base name with the suffix _1.
        EXPECT_EQ(track->getName(), "song_1");
        EXPECT_EQ(answer.seen(), std::vector<std::string>{"Import Audio"});
        // The progress dialog is gone by the time importAudio returns.
        EXPECT_EQ(ui.getProgressDialog(), nullptr) << "the progress dialog goes with the import";
        EXPECT_FALSE(log.hasErrors()) << log.errorsText();
    }
    {
        // The 48 kHz file is refused with a message box, answered OK, and importAudio returns
        // null.
        guitest::ModalAnswer answer([](wxDialog*) { return int(wxID_OK); });
        EXPECT_EQ(project.importAudio(dir.file("fast.wav")), nullptr);
        ASSERT_EQ(answer.count(), 1);
        EXPECT_EQ(answer.seen()[0],
                  "Sample rate of audio file is not 44.1kHz. Resampling is not implemented in this version of Korbelt.");
    }
    AudioImportUi::install(nullptr);
    guitest::pump();
    // No top-level window may be left visible after both imports.
    for (wxWindow* window : wxTopLevelWindows)
        EXPECT_FALSE(window->IsShown()) << window->GetLabel();
}
