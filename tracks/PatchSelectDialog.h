#pragma once
// "MIDI patch select": the modal dialog in which the user picks the sound of
// a MIDI track from a tree of General MIDI programs grouped by family, or the
// drum set. "Select" writes the patch's name (its first 12 characters) into
// the panel that opened it and ends the modal run with the program (0..127,
// or MidiTrackLabel::patchDrumSet); "Cancel" and the title bar's close box
// end it with MidiTrackLabel::patchCancelled.
//
// GUI thread only.

#include <wx/dialog.h>
#include <wx/treebase.h>

#include <string>
#include <vector>

class MidiTrackLabel;
class wxButton;
class wxTreeCtrl;
class wxTreeEvent;
class wxCloseEvent;

class PatchSelectDialog : public wxDialog {
public:
    enum { ID_Tree = 1002, ID_Select = 1004, ID_Cancel = 1005 };

    // The data of a patch item; the tree owns it.
    class PatchData : public wxTreeItemData {
    public:
        PatchData(int program, const wxString& name) : program(program), name(name) {}
        int program;
        wxString name;
    };

    // One row of the patch table: category 0..6, program, name.
    struct Patch {
        int category;
        int program;
        const char* name;
    };
    static const std::vector<Patch>& patches();
    static const std::vector<const char*>& categories();
    // The panel text for what a MIDI data track holds, as "Select" would have
    // put it there: on channel 10 (index 9) the drum set, else the chooser's
    // name of the program (its first 12 characters) and, for a program the
    // chooser does not list, its General MIDI name cut the same way.
    static wxString shownName(int channel, int program);

    // panel: the MIDI panel whose patch text "Select" sets (not owned).
    PatchSelectDialog(wxWindow* parent, MidiTrackLabel* panel, wxWindowID id = 1,
                      const wxString& title = "MIDI patch select", const wxPoint& position = wxDefaultPosition,
                      const wxSize& size = wxDefaultSize,
                      long style = wxCAPTION | wxCLOSE_BOX | wxDIALOG_NO_PARENT);

    // Makes the dialog for panel, runs it and gives its result: what the
    // panel's "..." button installs as its patch chooser.
    static int choose(wxWindow* parent, MidiTrackLabel& panel);

    wxTreeCtrl* getTree() const { return tree; }
    wxButton* getSelectButton() const { return selectButton; }
    wxButton* getCancelButton() const { return cancelButton; }

    void onSelect(wxCommandEvent& event);
    void onCancel(wxCommandEvent& event);
    void onSelectionChanged(wxTreeEvent& event);
    void onClose(wxCloseEvent& event);

private:
    void createControls();
    void fillTree();

    wxButton* cancelButton = nullptr;
    wxButton* selectButton = nullptr;
    wxTreeCtrl* tree = nullptr;
    MidiTrackLabel* panel = nullptr;
};
