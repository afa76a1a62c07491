// MainFrame: the MIDI and annotation file commands of the File menu, handed
// to the session; the MIDI panels' patch chooser and previews.
#include "app/MainFrame.h"

#include "app/SequencerMidiPreview.h"
#include "session/ProjectSession.h"
#include "tracks/MidiTrackLabel.h"
#include "tracks/PatchSelectDialog.h"

namespace {

// One preview for the whole program: bindMidiCommands installs it and releaseMidiServices takes it
// out again.
SequencerMidiPreview sequencerPreview;

} // namespace

void MainFrame::bindMidiCommands()
{
    // The chooser captures this frame, so releaseMidiServices must clear it before the frame is
    // gone.
    MidiTrackLabel::setPatchChooser([this](MidiTrackLabel& panel) { return PatchSelectDialog::choose(this, panel); });
    MidiPreview::install(&sequencerPreview);

    // Each command is bound to its own id, so these handlers only forward to the session.
    Bind(wxEVT_MENU, &MainFrame::onImportMidi, this, ID_ImportMidi);
    Bind(wxEVT_MENU, &MainFrame::onExportMidi, this, ID_ExportMidi);
    Bind(wxEVT_MENU, &MainFrame::onImportAnnotations, this, ID_ImportAnnotations);
    Bind(wxEVT_MENU, &MainFrame::onExportAnnotations, this, ID_ExportAnnotations);
}

void MainFrame::releaseMidiServices()
{
    MidiTrackLabel::setPatchChooser(nullptr);
    // A preview installed since by someone else is left in place.
    if (&MidiPreview::get() == &sequencerPreview)
        MidiPreview::install(nullptr);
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
