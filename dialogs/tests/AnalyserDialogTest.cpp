// The analyser question: its mask, and "nothing" when cancelled or closed.

#include "dialogs/AnalyserDialog.h"
#include "testsupport/CapturingLog.h"
#include "testsupport/GuiTest.h"
#include "testsupport/ModalAnswer.h"

#include <gtest/gtest.h>
#include <wx/checkbox.h>

#include <functional>

namespace {

// Shows the dialog modally; act runs once the modal run has started.
int runDialog(std::function<void(AnalyserDialog*)> act)
{
    CapturingLog log;
    auto* dialog = new AnalyserDialog(nullptr);
    // The answer leaves the dialog in its own modal loop and queues act with CallAfter, so the
    // boxes are set and the button pressed from inside that loop, as a user would.
    guitest::ModalAnswer answer([act](wxDialog* shown) {
        auto* analyser = static_cast<AnalyserDialog*>(shown);
        shown->CallAfter([analyser, act] { act(analyser); });
        return guitest::ModalAnswer::KeepRunning;
    });
    // ShowModal returns the code the dialog ended with; the dialog must survive its ending, and
    // Destroy plus a pump lets the deferred deletion of the top-level window happen.
    const int result = dialog->ShowModal();
    EXPECT_FALSE(dialog->IsBeingDeleted());
    dialog->Destroy();
    guitest::pump();
    return result;
}

// Delivers the button's click straight to its handler; a window with that id must exist, or
// FindWindow gives null.
void click(wxDialog* dialog, int id)
{
    wxWindow* button = dialog->FindWindow(id);
    wxCommandEvent event(wxEVT_BUTTON, id);
    event.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(event);
}

} // namespace

TEST(AnalyserDialog, MaskFollowsTheTickedBoxes)
{
    struct Case {
        bool meter, chord, bass, melody;
        int mask;
    };
    // Each ticked box adds its own bit: meter 1, bass 2, chord 4, melody 8, so all four give 15
    // and none 0.
    for (const Case& c : {Case{true, true, true, true, 15}, Case{true, false, false, false, 1},
                          Case{false, true, false, false, 4}, Case{false, false, true, false, 2},
                          Case{false, false, false, true, 8}, Case{false, false, false, false, 0}}) {
        const int result = runDialog([c](AnalyserDialog* dialog) {
            dialog->getMeterBox()->SetValue(c.meter);
            dialog->getChordBox()->SetValue(c.chord);
            dialog->getBassBox()->SetValue(c.bass);
            dialog->getMelodyBox()->SetValue(c.melody);
            click(dialog, AnalyserDialog::ID_Ok);
        });
        EXPECT_EQ(result, c.mask);
    }
}

TEST(AnalyserDialog, CancelAndTheTitleBarChooseNothing)
{
    // Cancel gives 0 even with a box ticked.
    EXPECT_EQ(runDialog([](AnalyserDialog* dialog) {
                  dialog->getMeterBox()->SetValue(true);
                  click(dialog, AnalyserDialog::ID_Cancel);
              }),
              0);
    // Close, as from the title bar's close box, also gives 0.
    EXPECT_EQ(runDialog([](AnalyserDialog* dialog) {
                  dialog->getMeterBox()->SetValue(true);
                  dialog->Close();
              }),
              0);
}
