/*
 * Starts the program: OnInit installs the log policy, registers the factories, makes the main
 * window and passes the start-up imports either the files kept by setCommandLineFiles or the
 * toolkit's arguments after the program's name. A handler's exception is logged by rethrowing it
 * in logCurrentException, and returning true keeps the event loop running.
 */
#include "app/MainFrameApp.h"

#include "analysis/Storage.h"
#include "app/LogPolicy.h"
#include "app/MainFrame.h"
#include "app/Startup.h"
#include "model/ProjectFile.h"
#include "tracks/ViewFactories.h"

#include <wx/log.h>

#include <exception>
#include <optional>

namespace {
// Empty until setCommandLineFiles runs; an empty list set by it still replaces the toolkit's
// arguments.
std::optional<std::vector<std::string>> commandLineFiles;
}

void setCommandLineFiles(const std::vector<std::string>& files)
{
    commandLineFiles = files;
}

void registerApplicationFactories()
{
    registerModelFactories();
    registerViewFactories();
    // Every audio track placed from now on gets its salience store.
    Storage::registerFactory();
}

bool MainFrameApp::OnInit()
{
    installLogPolicy();
    registerApplicationFactories();

    frame = createMainWindow();
    SetTopWindow(frame);

    std::vector<std::string> arguments;
    if (commandLineFiles) {
        arguments = *commandLineFiles;
    } else {
        for (int i = 1; i < argc; ++i)
            arguments.push_back(std::string(argv[i].fn_str()));
    }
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
        // Rethrowing needs an exception being handled; without one, std::terminate is called.
        throw;
    } catch (const std::exception& e) {
        wxLogError(_("Internal error: %s"), e.what());
    } catch (...) {
        wxLogError(_("Internal error."));
    }
}
