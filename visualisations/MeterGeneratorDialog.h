#pragma once
// Asks how many divisions per beat a custom meter grid shall have. The modal
// run gives the number of divisions (2 to 10), or 0 when the user cancels or
// closes the dialog.

#include <wx/dialog.h>

class wxSlider;

class MeterGeneratorDialog : public wxDialog {
public:
    static constexpr int minDivisions = 2;
    static constexpr int maxDivisions = 10;

    MeterGeneratorDialog(wxWindow* parent, wxWindowID id, const wxString& title,
                         const wxPoint& position = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                         long style = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxMINIMIZE_BOX | wxDIALOG_NO_PARENT);

    wxSlider* getSlider() const { return divSlider_; }

private:
    void createControls();
    void onOk(wxCommandEvent& event);
    void onCancel(wxCommandEvent& event);
    void onClose(wxCloseEvent& event);

    wxSlider* divSlider_ = nullptr;

    wxDECLARE_EVENT_TABLE();
};
