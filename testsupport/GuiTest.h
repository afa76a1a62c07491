#pragma once
// Helpers for GUI test programs (linked with GuiTestMain.cpp, which starts
// the toolkit once for the whole program under the test display).

#include <wx/window.h>

namespace guitest {

// Runs the event loop until no event is pending (and at least once), so posted
// commands, size events and repaints have been handled.
void pump();

// Posts a menu command to the window, as choosing the menu item would, and
// lets the event loop handle it.
void postMenuCommand(wxWindow* target, int id);

// Sends a menu command synchronously (for commands that show modal dialogs
// answered through a wxModalDialogHook or wxTEST_DIALOG).
void sendMenuCommand(wxWindow* target, int id);

// Closes a test's main window without asking about its edits and lets the
// toolkit finish with it.
template <typename Frame> void closeWindow(Frame*& frame)
{
    if (frame) {
        frame->setProjectChanged(false);
        frame->Destroy();
        frame = nullptr;
    }
    pump();
}

} // namespace guitest
