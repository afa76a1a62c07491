#pragma once
// The MIDI output port choice: a list of port names with OK and Cancel, shown
// modal. The modal result is the index of the chosen port, or -1 for none
// (Cancel, OK with nothing selected, or the window's close box). With no
// port to list, a note under the empty list says so and what to do.

#include <wx/dialog.h>

class wxButton;
class wxListBox;
class wxStaticText;

class MidiConfDia : public wxDialog {
public:
    enum { ID_ListBox = 1001, ID_Ok = 1002, ID_Cancel = 1003 };

    MidiConfDia(wxWindow* parent, const wxArrayString& portNames, int id = 1,
                const wxString& title = "MIDI output device selection", const wxPoint& position = wxDefaultPosition,
                const wxSize& size = wxDefaultSize,
                long style = wxCAPTION | wxCLOSE_BOX | wxSTAY_ON_TOP);

    wxListBox* getList() const { return listBox; }
    wxButton* getOkButton() const { return okButton; }
    wxButton* getCancelButton() const { return cancelButton; }
    // The note shown when there is no port; null when there are ports.
    wxStaticText* getNoPortNote() const { return noPortNote; }

private:
    void onOk(wxCommandEvent& event);
    void onCancel(wxCommandEvent& event);
    void onClose(wxCloseEvent& event);

    wxButton* cancelButton = nullptr;
    wxButton* okButton = nullptr;
    wxListBox* listBox = nullptr;
    wxStaticText* noPortNote = nullptr;
};
