#include "app/Startup.h"

#include "app/FileChoice.h"
#include "app/MainFrame.h"
#include "app/WindowSettings.h"
#include "session/ProjectSession.h"

#include <wx/filedlg.h>

MainFrame* createMainWindow()
{
    const wxSize size = readWindowSize();
    auto* frame = new MainFrame(nullptr, 1, _("Korbelt"), wxPoint(0, 0), size,
                                wxDEFAULT_FRAME_STYLE & ~wxCLIP_CHILDREN);
    // The constructor centred the window; the stored size goes at (0, 0).
    frame->Move(0, 0);
    frame->showAtSize(size);
    return frame;
}

void runStartupImports(MainFrame* frame, const std::vector<std::string>& arguments)
{
    if (arguments.size() == 1)
        frame->getSession().importAudio(arguments[0]);

    const wxString path =
        askForFile(frame, "Select audio file to import", "Audio files (*.wav;*.mp3)|*.wav;*.mp3", wxFD_OPEN);
    if (path.empty())
        return;
    // A file that imported nothing gets no track beside it: the project stays
    // as it was, with nothing new to save.
    if (frame->importAudio(path))
        frame->addAnalysisMidiTrack();
}
