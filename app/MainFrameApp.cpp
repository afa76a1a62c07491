#include "app/MainFrameApp.h"

#include "app/LogPolicy.h"
#include "app/MainFrame.h"
#include "app/Startup.h"
#include "model/ProjectFile.h"
#include "tracks/ViewFactories.h"

#include <wx/log.h>

#include <exception>

void registerApplicationFactories()
{
    registerModelFactories();
    registerViewFactories();
}

bool MainFrameApp::OnInit()
{
    installLogPolicy();
    registerApplicationFactories();

    frame = createMainWindow();
    SetTopWindow(frame);

    wxArrayString arguments;
    for (int i = 1; i < argc; ++i)
        arguments.push_back(argv[i]);
    runStartupImports(frame, arguments);
    return true;
}

int MainFrameApp::OnExit()
{
    return 0;
}

bool MainFrameApp::OnExceptionInMainLoop()
{
    logCurrentException();
    return true;
}

void logCurrentException()
{
    try {
        throw;
    } catch (const std::exception& e) {
        wxLogError(_("Internal error: %s"), e.what());
    } catch (...) {
        wxLogError(_("Internal error."));
    }
}
