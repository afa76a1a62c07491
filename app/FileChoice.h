#pragma once
// The shell's file dialogs: parent the main window, folder ".", no default
// file name, window name "filedlg".

#include <wx/string.h>

class wxWindow;

// The full path chosen, or empty when the dialog was not ended with OK.
wxString askForFile(wxWindow* parent, const wxString& message, const wxString& wildcard, long style);
