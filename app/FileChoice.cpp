#include "app/FileChoice.h"

#include <wx/filedlg.h>
#include <wx/filename.h>

wxString askForFile(wxWindow* parent, const wxString& message, const wxString& wildcard, long style)
{
    wxFileDialog dialog(parent, message, ".", wxEmptyString, wildcard, style, wxDefaultPosition, wxDefaultSize,
                        "filedlg");
    if (dialog.ShowModal() != wxID_OK)
        return wxEmptyString;
    // GTK reports the full path only for a dialog that was on screen; one
    // answered without being shown (by a modal hook) still knows its folder
    // and file name.
    wxString path = dialog.GetPath();
    if (path.empty() && !dialog.GetFilename().empty())
        path = wxFileName(dialog.GetDirectory(), dialog.GetFilename()).GetFullPath();
    return path;
}
