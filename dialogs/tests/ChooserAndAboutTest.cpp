// The list chooser's results, including the title-bar close, and the about
// box's text.

#include "dialogs/AboutDialog.h"
#include "dialogs/PListSelectDialog.h"
#include "testsupport/CapturingLog.h"
#include "testsupport/GuiTest.h"
#include "testsupport/ModalAnswer.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/listbox.h>
#include <wx/textctrl.h>

#include <cstdio>
#include <fstream>
#include <functional>

namespace {

// How the modal run ends: one of the three buttons, or Close as from the title bar.
enum class Act { Ok, Cancel, New, CloseBox };

// Runs the dialog modally and acts on it once its modal run is under way, as
// a user would: select, then press a button or the title bar's close box.
int runChooser(const std::vector<std::string>& names, bool showNew, int select, Act act)
{
    auto* dialog = new PListSelectDialog(nullptr, "Choose", names, showNew);
    // The actions are queued with CallAfter and the answer returns KeepRunning, so they run inside
    // the modal loop; a select below 0 leaves the list as onShow left it, with nothing selected.
    guitest::ModalAnswer answer([&](wxDialog* shown) {
        shown->CallAfter([=] {
            auto* chooser = static_cast<PListSelectDialog*>(shown);
            if (select >= 0)
                chooser->getList()->SetSelection(select);
            int button = 0;
            switch (act) {
            case Act::Ok: button = PListSelectDialog::ID_Ok; break;
            case Act::Cancel: button = PListSelectDialog::ID_Cancel; break;
            case Act::New: button = PListSelectDialog::ID_New; break;
            // Close raises the close event, whose handler finishes with NothingChosen; return
            // skips the button click below.
            case Act::CloseBox: chooser->Close(); return;
            }
            // The button's click goes straight to its handler, which ends the run through finish.
            wxCommandEvent click(wxEVT_BUTTON, button);
            click.SetEventObject(chooser->FindWindow(button));
            chooser->FindWindow(button)->GetEventHandler()->ProcessEvent(click);
        });
        return guitest::ModalAnswer::KeepRunning;
    });
    int result = dialog->ShowModal();
    // The answer must have met exactly one modal dialog.
    EXPECT_EQ(answer.count(), 1);
    dialog->Destroy();
    guitest::pump();
    return result;
}

TEST(ListChooser, ResultsFollowTheButtonPressed)
{
    const std::vector<std::string> abc = {"a", "b", "c"};
    // OK with nothing selected or on an empty list gives -1, since GetSelection returns
    // wxNOT_FOUND; New gives NewResult (10000) whatever is selected.
    struct Case {
        const char* what;
        std::vector<std::string> names;
        int select;
        Act act;
        int expected;
    } cases[] = {
        {"OK with the second entry", abc, 1, Act::Ok, 1},
        {"OK with nothing selected", abc, -1, Act::Ok, -1},
        {"OK on an empty list", {}, -1, Act::Ok, -1},
        {"Cancel", abc, 2, Act::Cancel, -1},
        {"New", abc, 0, Act::New, PListSelectDialog::NewResult},
        {"title bar close box", abc, 0, Act::CloseBox, -1},
        {"title bar close box, nothing selected", abc, -1, Act::CloseBox, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(runChooser(c.names, true, c.select, c.act), c.expected) << c.what;
}

// The dialog keeps the id 4675; its fixed pixel layout must still leave OK, Cancel and the list
// inside the client area.
TEST(ListChooser, NewButtonOnlyWhenAskedForAndControlsInside)
{
    for (bool showNew : {false, true}) {
        // A hidden New button is still a child, so FindWindow finds it and IsShown can be checked.
        PListSelectDialog dialog(nullptr, "Choose", {"x"}, showNew);
        EXPECT_EQ(dialog.GetId(), 4675);
        EXPECT_EQ(dialog.FindWindow(PListSelectDialog::ID_New)->IsShown(), showNew);
        const wxSize client = dialog.GetClientSize();
        for (int id : {PListSelectDialog::ID_Ok, PListSelectDialog::ID_Cancel, PListSelectDialog::ID_List}) {
            const wxRect r = dialog.FindWindow(id)->GetRect();
            EXPECT_LE(r.GetRight(), client.x) << id;
            EXPECT_LE(r.GetBottom(), client.y) << id;
        }
    }
}

TEST(ListChooser, NonAsciiNamesAreShown)
{
    // The second name holds a byte that is not valid UTF-8; the test expects it to be read as a
    // Latin-1 byte and shown as the same character the first name spells in UTF-8.
    PListSelectDialog dialog(nullptr, "Choose", {"caf\xc3\xa9", std::string("Lat\xe9" "n")}, false);
    EXPECT_EQ(dialog.getList()->GetString(0), wxString::FromUTF8("caf\xc3\xa9"));
    EXPECT_EQ(dialog.getList()->GetString(1), wxString::FromUTF8("Lat\xc3\xa9n"));
}

// The about box reads licenses.txt from the working folder, so each test runs in a fresh empty
// temporary folder; TearDown returns to the previous folder and removes this one with its files.
class AboutBox : public ::testing::Test {
protected:
    void SetUp() override
    {
        previous_ = wxGetCwd();
        // CreateTempFileName creates a file; it is removed so that its unique name can become the
        // folder.
        folder_ = wxFileName::CreateTempFileName("korbelt-about");
        wxRemoveFile(folder_);
        ASSERT_TRUE(wxMkdir(folder_));
        ASSERT_TRUE(wxSetWorkingDirectory(folder_));
    }
    void TearDown() override
    {
        wxSetWorkingDirectory(previous_);
        wxFileName::Rmdir(folder_, wxPATH_RMDIR_RECURSIVE);
    }
    wxString previous_;
    wxString folder_;
};

TEST_F(AboutBox, ShowsLicencesOfTheWorkingFolder)
{
    const std::string text = "wxWidgets: wxWindows Library Licence\nPortAudio: MIT\n";
    // The temporary stream is flushed and closed at the end of the statement, before the dialog
    // reads the file.
    std::ofstream(std::string(wxFileName(folder_, "licenses.txt").GetFullPath().utf8_str())) << text;
    AboutDialog about(nullptr, 1, "About");
    EXPECT_EQ(about.getMemo()->GetValue(), wxString::FromUTF8(text.c_str()));
    EXPECT_EQ(about.GetTitle(), "About");
}

TEST_F(AboutBox, WithoutTheFileTheTextIsEmptyAndNothingIsReported)
{
    // Without licenses.txt the memo stays empty and nothing may be logged as an error.
    CapturingLog log;
    AboutDialog about(nullptr, 1, "About");
    EXPECT_TRUE(about.getMemo()->GetValue().empty());
    EXPECT_FALSE(log.hasErrors()) << log.errorsText();
}

// Both endings must give 0 and leave the dialog undeleted, so that its owner decides when to
// destroy it.
TEST_F(AboutBox, OkAndTitleBarCloseGiveZeroAndKeepTheDialog)
{
    for (bool closeBox : {false, true}) {
        auto* about = new AboutDialog(nullptr, 1, "About");
        guitest::ModalAnswer answer([&](wxDialog* shown) {
            shown->CallAfter([=] {
                if (closeBox) {
                    shown->Close();
                } else {
                    wxCommandEvent click(wxEVT_BUTTON, AboutDialog::ID_Ok);
                    shown->FindWindow(AboutDialog::ID_Ok)->GetEventHandler()->ProcessEvent(click);
                }
            });
            return guitest::ModalAnswer::KeepRunning;
        });
        EXPECT_EQ(about->ShowModal(), 0) << (closeBox ? "close box" : "Ok");
        // Pumping lets any pending deletion happen before IsBeingDeleted is checked.
        guitest::pump();
        // Still alive: a second run works.
        EXPECT_FALSE(about->IsBeingDeleted());
        about->Destroy();
        guitest::pump();
    }
}

} // namespace
