#pragma once
// Lists the tracks of a MIDI file for choosing which to import, with the
// file's name and copyright notice. Shown modally; the modal result is wxID_OK
// for "Import" and wxID_CANCEL for "Cancel" or a close by the title bar.

#include <wx/dialog.h>

#include <vector>

class wxButton;
class wxListBox;
class wxStaticText;

class MidiImportDialog : public wxDialog {
public:
    enum {
        ID_TrackList = 1013,
        ID_Import = 1014,
        ID_FileName = 1021,
        ID_Notice = 1022,
        ID_ImportAll = 1023,
        ID_Cancel = 1024,
    };

    MidiImportDialog(wxWindow* parent, wxWindowID id = wxID_ANY,
                     const wxString& title = "Select MIDI tracks to import",
                     const wxPoint& position = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                     long style = wxCAPTION | wxSTAY_ON_TOP | wxDIALOG_NO_PARENT);

    void setTrackNames(const wxArrayString& names);
    // An empty notice hides its text.
    void setNotice(const wxString& text);
    void setFileName(const wxString& text);
    // The indices of the selected tracks, ascending.
    std::vector<int> getSelections() const;

private:
    void createControls();
    void relayout();
    void finish(int result);
    void onImport(wxCommandEvent& event);
    void onCancel(wxCommandEvent& event);
    void onClose(wxCloseEvent& event);

    wxButton* importButton_ = nullptr;
    wxListBox* trackList_ = nullptr;
    wxStaticText* fileName_ = nullptr;
    wxStaticText* notice_ = nullptr;
    wxButton* importAllButton_ = nullptr;
    wxButton* cancelButton_ = nullptr;
};
