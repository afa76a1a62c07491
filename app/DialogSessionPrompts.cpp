/*
 * Answers the project session's questions with modal dialogs parented to the window given at
 * construction. Each method builds a dialog, shows it modally and turns its result into the
 * session's terms: button ids become SaveAnswer values, the chosen path becomes file-system bytes,
 * and the analyser dialog's bit mask becomes a yes or no. An empty string from chooseFile means no
 * file was chosen, because askForFile returns empty for any dialog not ended with OK.
 */
#include "app/DialogSessionPrompts.h"

#include "app/FileChoice.h"
#include "dialogs/AnalyserDialog.h"
#include "dialogs/PListSelectDialog.h"
#include "model/ModelStrings.h"

#include <wx/filedlg.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>

SessionPrompts::SaveAnswer DialogSessionPrompts::askSaveChanges(bool canCancel)
{
    // canCancel alone decides whether a Cancel button is offered; Save and Discard are always
    // there.
    long style = wxYES_NO | wxICON_QUESTION | (canCancel ? wxCANCEL : 0);
    wxMessageDialog ask(parent, _("The project has unsaved changes. Save them first?"), "Korbelt", style);
    if (canCancel)
        ask.SetYesNoCancelLabels(_("&Save"), _("&Discard"), _("&Cancel"));
    else
        ask.SetYesNoLabels(_("&Save"), _("&Discard"));
    switch (ask.ShowModal()) {
    case wxID_YES: return SaveAnswer::Save;
    case wxID_NO: return SaveAnswer::Discard;
    // Any result other than Yes or No, such as Cancel, becomes Cancel.
    default: return SaveAnswer::Cancel;
    }
}

bool DialogSessionPrompts::askReplace(const std::string& path)
{
    // The path arrives as file-system bytes, so it is decoded with the file-name converter, the
    // reverse of how chooseFile encodes it.
    const wxString text(path.c_str(), *wxConvFileName);
    // wxNO_DEFAULT makes No the default button, so pressing Enter keeps the existing file.
    wxMessageDialog ask(parent, wxString::Format(_("\"%s\" already exists. Replace it?"), text), "Korbelt",
                        wxYES_NO | wxNO_DEFAULT | wxICON_WARNING);
    return ask.ShowModal() == wxID_YES;
}

std::string DialogSessionPrompts::chooseFile(FileKind kind)
{
    wxString path;
    // A kind with no case here leaves path empty, and the empty string returned reads the same as
    // a cancelled dialog.
    switch (kind) {
    case FileKind::OpenProject:
        path = askForFile(parent, "Load project", "Korbelt files (*.qvt)|*.qvt", wxFD_OPEN);
        break;
    case FileKind::SaveProject:
        path = askForFile(parent, _("Save project"), _("Korbelt files (*.qvt)|*.qvt"), wxFD_SAVE);
        break;
    case FileKind::ImportAudio:
        path = askForFile(parent, "Select audio file to import", "Audio files (*.wav;*.mp3)|*.wav;*.mp3", wxFD_OPEN);
        break;
    case FileKind::WriteMeterFile:
        path = askForFile(parent, "Select destination for .met file", "Meter binaries (*.met)|*.met", wxFD_SAVE);
        break;
    case FileKind::ImportMidi:
        path = askForFile(parent, "Select MIDI file to import", "MIDI Files (*.mid)|*.mid", wxFD_OPEN);
        break;
    case FileKind::ExportMidi:
        path = askForFile(parent, "Select MIDI file export to", "MIDI Files (*.mid)|*.mid", wxFD_SAVE);
        break;
    case FileKind::ImportAnnotations:
        path = askForFile(parent, "Select annotation file to import", "Annotation (*.ann)|*.ann", wxFD_OPEN);
        break;
    case FileKind::ExportAnnotations:
        path = askForFile(parent, "Select target file", "Annotation Files (*.ann)|*.ann", wxFD_SAVE);
        break;
    }
    // Paths go to the model as the file system's bytes.
    return std::string(path.fn_str());
}

int DialogSessionPrompts::chooseAudioTrack(const std::string& title, const std::vector<std::string>& names)
{
    // Whatever code PListSelectDialog ends its modal loop with is returned unchanged as the
    // answer.
    PListSelectDialog chooser(parent, toWxString(title), names, false);
    return chooser.ShowModal();
}

bool DialogSessionPrompts::chooseMeterAnalysis()
{
    int mask = 0;
    {
        // The dialog lives only in this block, so it is destroyed as soon as its result is read.
        AnalyserDialog dialog(parent);
        mask = dialog.ShowModal();
    }
    // A negative result counts as no choice; otherwise only the MeterAnalysis bit decides, so a
    // mask of 0 gives false.
    return mask >= 0 && (mask & AnalyserDialog::MeterAnalysis);
}
