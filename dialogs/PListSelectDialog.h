#pragma once
// A small modal chooser: one entry from a list of names, optionally with a
// "New" button for asking for a new entry instead.
//
// Modal results: the index of the selected entry after OK (-1 with nothing
// selected), -1 after Cancel or when closed by the title bar, NewResult
// after New.

#include <wx/dialog.h>

#include <string>
#include <vector>

class wxButton;
class wxListBox;

class PListSelectDialog : public wxDialog {
public:
    enum { NewResult = 10000, NothingChosen = -1 };
    enum { ID_Dialog = 4675, ID_List = 1001, ID_Ok = 1002, ID_Cancel = 1003, ID_New = 1004 };

    // names are UTF-8 bytes. position and size are overridden: the dialog
    // has a fixed layout and is centred on its parent.
    PListSelectDialog(wxWindow* parent, const wxString& title, const std::vector<std::string>& names, bool showNew,
                      const wxPoint& position = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                      long style = wxCAPTION | wxCLOSE_BOX | wxSTAY_ON_TOP | wxDIALOG_NO_PARENT);

    wxListBox* getList() const { return listBox; }

private:
    void onOk(wxCommandEvent& event);
    void onCancel(wxCommandEvent& event);
    void onNew(wxCommandEvent& event);
    void onClose(wxCloseEvent& event);
    void onShow(wxShowEvent& event);
    void finish(int result);

    wxButton* newButton_ = nullptr;
    wxButton* cancelButton_ = nullptr;
    wxButton* okButton_ = nullptr;
    wxListBox* listBox = nullptr;

    wxDECLARE_EVENT_TABLE();
};
