#pragma once
// The about box: the product name over a read-only text loaded from the file
// "licenses.txt" in the working folder (empty when there is none).
// Modal result: 0, after Ok and when closed by the title bar.

#include <wx/dialog.h>

class wxBoxSizer;
class wxButton;
class wxStaticText;
class wxTextCtrl;

class AboutDialog : public wxDialog {
public:
    enum { ID_Title = 1007, ID_Ok = 1009, ID_Memo = 1011 };

    AboutDialog(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& position = wxDefaultPosition,
                const wxSize& size = wxDefaultSize,
                long style = wxCAPTION | wxRESIZE_BORDER | wxCLOSE_BOX | wxSTAY_ON_TOP | wxDIALOG_NO_PARENT);

    wxTextCtrl* getMemo() const { return WxMemo1; }

private:
    void createControls();
    void onOk(wxCommandEvent& event);
    void onClose(wxCloseEvent& event);
    void finish();

    wxButton* WxButton1 = nullptr;
    wxBoxSizer* buttonSizer = nullptr;
    wxBoxSizer* buttonRow = nullptr;
    wxTextCtrl* WxMemo1 = nullptr;
    wxBoxSizer* memoRow = nullptr;
    wxStaticText* WxStaticText1 = nullptr;
    wxBoxSizer* titleRow = nullptr;
    wxBoxSizer* mainSizer = nullptr;

    wxDECLARE_EVENT_TABLE();
};
