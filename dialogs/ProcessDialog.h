#pragma once
// Shows the progress of a long operation (reading the samples of an audio
// import): its title says what runs, a gauge how far it got. Shown modeless.
// The Cancel button only marks the dialog aborted when onCancel is called;
// the audio import does not consult it.

#include <wx/dialog.h>

class wxButton;
class wxGauge;

class ProcessDialog : public wxDialog {
public:
    enum { ID_Dialog = 1, ID_Gauge = 1001, ID_Cancel = 1002 };

    ProcessDialog(wxWindow* parent, wxWindowID id = ID_Dialog, const wxString& title = "Working",
                  const wxPoint& position = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                  long style = wxCAPTION | wxMINIMIZE_BOX);

    // The title becomes text, the gauge's range range (at least 1).
    void setMessage(const wxString& text, int range);
    // The gauge's value, kept inside its range.
    void setProgress(int value);
    // Title "Aborting..." and the aborted flag set.
    void onCancel();
    bool isAborted() const { return aborted; }

    wxGauge* getGauge() const { return gauge_; }

private:
    void createControls();
    void onClose(wxCloseEvent& event);

    wxButton* cancelButton_ = nullptr;
    wxGauge* gauge_ = nullptr;
    bool aborted = false;
};
