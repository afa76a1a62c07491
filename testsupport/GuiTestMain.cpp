// Entry point of every GUI test program: starts the toolkit once (unless the
// test list is only being read), turns toolkit assertions into test failures,
// runs the tests and shuts the toolkit down.

#include "testsupport/GuiTest.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/init.h>
#include <wx/log.h>

#include <cstring>
#include <string>

namespace {

class GuiTestApp : public wxApp {
public:
    bool OnInit() override { return true; }
    // A handler that throws must fail the test, not end the program quietly.
    bool OnExceptionInMainLoop() override { throw; }
};

void failOnAssert(const wxString& file, int line, const wxString& func, const wxString& cond, const wxString& msg)
{
    ADD_FAILURE() << "toolkit assertion at " << file.utf8_str() << ":" << line << " in " << func.utf8_str() << ": "
                  << cond.utf8_str() << " " << msg.utf8_str();
}

bool onlyListing(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--gtest_list_tests") == 0)
            return true;
    return false;
}

} // namespace

namespace guitest {

void pump()
{
    for (int round = 0; round < 50; ++round) {
        wxTheApp->ProcessPendingEvents();
        bool more = wxTheApp->Pending();
        wxYield();
        if (!more && !wxTheApp->HasPendingEvents())
            break;
    }
}

void postMenuCommand(wxWindow* target, int id)
{
    wxCommandEvent event(wxEVT_MENU, id);
    event.SetEventObject(target);
    wxPostEvent(target, event);
    pump();
}

void sendMenuCommand(wxWindow* target, int id)
{
    wxCommandEvent event(wxEVT_MENU, id);
    event.SetEventObject(target);
    target->GetEventHandler()->ProcessEvent(event);
    pump();
}

} // namespace guitest

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (onlyListing(argc, argv))
        return RUN_ALL_TESTS();

    wxApp::SetInstance(new GuiTestApp);
    if (!wxEntryStart(argc, argv)) {
        fprintf(stderr, "cannot start the toolkit (is DISPLAY set?)\n");
        return 1;
    }
    wxTheApp->CallOnInit();
    // A message logged outside a CapturingLog goes to standard error; the
    // toolkit's own target would open a message box and wait for a click.
    delete wxLog::SetActiveTarget(new wxLogStderr);
    wxSetAssertHandler(failOnAssert);
    int result = RUN_ALL_TESTS();
    wxTheApp->OnExit();
    wxEntryCleanup();
    return result;
}
