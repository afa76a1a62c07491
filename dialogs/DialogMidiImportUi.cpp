/*
 * Runs MidiImportDialog modally over the file's track names and notice, and hands back the chosen
 * track indices.
 */
#include "dialogs/DialogMidiImportUi.h"

#include "dialogs/MidiImportDialog.h"
#include "model/ModelStrings.h"

DialogMidiImportUi::DialogMidiImportUi(wxWindow* parent)
    : parent(parent)
{
}

bool DialogMidiImportUi::chooseTracks(const std::string& path, const std::vector<std::string>& names,
                                      const std::string& notice, std::vector<int>& chosen)
{
    // Cleared first, so a cancelled dialog returns false with an empty choice.
    chosen.clear();
    // Any id: the main window is looked up by id 1, so the dialog takes no fixed one.
    MidiImportDialog dialog(parent ? parent : wxWindow::FindWindowById(1), wxID_ANY,
                            _("Select MIDI tracks to import"));
    wxArrayString list;
    for (const std::string& name : names)
        list.Add(toWxString(name));
    dialog.setTrackNames(list);
    dialog.setNotice(toWxString(notice));
    dialog.setFileName(toWxString(path));
    // Only Import gives wxID_OK; Cancel and the title bar give wxID_CANCEL.
    if (dialog.ShowModal() != wxID_OK)
        return false;
    // These are indices into names, in ascending order.
    chosen = dialog.getSelections();
    return true;
}
