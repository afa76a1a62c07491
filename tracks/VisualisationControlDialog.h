#pragma once
// "Visualisation control": the visualisations of one track by name, top row
// the one drawn last (on top), with "Add...", "Delete", "Move up", "Move down"
// and "Close". Every change goes to the track at once (Track::
// setVisualisations); there is no Cancel.
//
// "Delete" is refused for the views a track cannot do without: its note or
// audio editor (which owns the track's data) and its ruler. A deleted
// visualisation takes its submenu, its menu bindings and its panel controls
// with it.
//
// Modal, made on the caller's stack; "Close" and the title bar end the run
// with 0. The dialog never destroys itself.
//
// GUI thread only.

#include <wx/dialog.h>

#include <vector>

class Track;
class Visualisation;
class wxButton;
class wxListBox;

class VisualisationControlDialog : public wxDialog {
public:
    enum { ID_List = 1003, ID_Add = 1005, ID_Delete = 1006, ID_MoveUp = 1007, ID_MoveDown = 1008, ID_Close = 1009 };

    VisualisationControlDialog(wxWindow* parent, Track* track, wxWindowID id = 1,
                               const wxString& title = "Visualisation control",
                               const wxPoint& position = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                               long style = wxCAPTION | wxCLOSE_BOX | wxMINIMIZE_BOX | wxDIALOG_NO_PARENT);

    // Runs the dialog for track with the main window as parent (the MIDI
    // panel's "visualisation control" button).
    static void run(Track& track);

    // The list shows the track's list backwards: row r of n is element
    // n - 1 - r.
    static int elementOfRow(int row, int rows) { return rows - 1 - row; }
    // Whether the visualisation may be deleted from its track.
    static bool isDeletable(const Visualisation* visualisation);

    // Reads the track's list again and shows it; selects row unless -1.
    void refreshList(int row);

    wxListBox* getList() const { return listBox; }
    wxButton* getDeleteButton() const { return deleteButton; }

    void onAdd(wxCommandEvent& event);
    void onDelete(wxCommandEvent& event);
    void onMoveUp(wxCommandEvent& event);
    void onMoveDown(wxCommandEvent& event);
    void onCloseButton(wxCommandEvent& event);
    void onClose(wxCloseEvent& event);
    void onSelect(wxCommandEvent& event);

private:
    void createControls();
    void enableDelete();
    // Swaps the selected row with the row step rows further down (-1: up).
    void moveSelected(int step);

    Track* track;
    std::vector<Visualisation*> visualisations; // a copy; the track owns them
    wxListBox* listBox = nullptr;
    wxButton* addButton = nullptr;
    wxButton* deleteButton = nullptr;
    wxButton* moveUpButton = nullptr;
    wxButton* moveDownButton = nullptr;
    wxButton* closeButton = nullptr;
};
