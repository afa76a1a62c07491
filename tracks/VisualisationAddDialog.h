#pragma once
// "Add visualisation": a list of the kinds of visualisation the track offers
// (AddableVisualisations: "FundaVis", "Meter Grid", "Note Grid", and on MIDI
// tracks "Yinvis", ...) and "Add to track" / "Cancel". "Add to track" adds
// the selected kind to the track, repaints it and ends the dialog, whether or
// not a kind was selected.
//
// Modal, made on the caller's stack. Its run ends with wxID_OK when a
// visualisation was added, else wxID_CANCEL (also when closed by the title
// bar); the dialog never destroys itself.
//
// GUI thread only.

#include <wx/dialog.h>

class Track;
class Visualisation;
class wxButton;
class wxListBox;

class VisualisationAddDialog : public wxDialog {
public:
    enum { ID_List = 1003, ID_Add = 1005, ID_Cancel = 1006 };

    VisualisationAddDialog(wxWindow* parent, Track* track, wxWindowID id = 1,
                           const wxString& title = "Add visualisation", const wxPoint& position = wxDefaultPosition,
                           const wxSize& size = wxDefaultSize,
                           long style = wxCAPTION | wxCLOSE_BOX | wxMINIMIZE_BOX | wxDIALOG_NO_PARENT);

    // Runs the dialog for track with the main window as parent.
    static int run(Track& track);

    wxListBox* getList() const { return listBox; }
    // What the last "Add to track" added (null before or when nothing was).
    Visualisation* getAdded() const { return added; }

    void onAdd(wxCommandEvent& event);
    void onCancel(wxCommandEvent& event);
    void onClose(wxCloseEvent& event);

private:
    void createControls();
    void finish(int result);

    Track* track;
    wxListBox* listBox = nullptr;
    wxButton* addButton = nullptr;
    wxButton* cancelButton = nullptr;
    Visualisation* added = nullptr;
};
