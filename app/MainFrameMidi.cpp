// MainFrame: the MIDI and annotation file commands of the File menu, handed
// to the session.
#include "app/MainFrame.h"

#include "session/ProjectSession.h"

void MainFrame::bindMidiCommands()
{
    Bind(wxEVT_MENU, &MainFrame::onImportMidi, this, ID_ImportMidi);
    Bind(wxEVT_MENU, &MainFrame::onExportMidi, this, ID_ExportMidi);
    Bind(wxEVT_MENU, &MainFrame::onImportAnnotations, this, ID_ImportAnnotations);
    Bind(wxEVT_MENU, &MainFrame::onExportAnnotations, this, ID_ExportAnnotations);
}

void MainFrame::onImportMidi(wxCommandEvent&)
{
    session->commandImportMidi();
}

void MainFrame::onExportMidi(wxCommandEvent&)
{
    session->commandExportMidi();
}

void MainFrame::onImportAnnotations(wxCommandEvent&)
{
    session->commandImportAnnotations();
}

void MainFrame::onExportAnnotations(wxCommandEvent&)
{
    session->commandExportAnnotations();
}
