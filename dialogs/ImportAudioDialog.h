#pragma once
// Asks whether an audio file with several channels becomes separate tracks or
// one mono mix. Shown modally; the modal result is SeparateTracks (also when
// the dialog is closed by its title bar) or MonoMix.

#include <wx/dialog.h>

class wxButton;
class wxStaticText;

class ImportAudioDialog : public wxDialog {
public:
    enum { SeparateTracks = 0, MonoMix = 1 };
    enum {
        // wxWidgets 3.2 takes window ids below 32767 only, so the dialog takes
        // any id; nothing looks it up by id.
        ID_Dialog = wxID_ANY,
        ID_DescriptionText = 1001,
        ID_SecondLine = 1003,
        ID_ThirdLine = 1004,
        ID_Separate = 1005,
        ID_MonoMix = 1006,
    };

    ImportAudioDialog(wxWindow* parent, wxWindowID id = ID_Dialog, const wxString& title = "Import Audio",
                      const wxPoint& position = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                      long style = wxCAPTION | wxDIALOG_NO_PARENT);

private:
    void createControls();
    void onSeparate(wxCommandEvent& event);
    void onMonoMix(wxCommandEvent& event);
    void onClose(wxCloseEvent& event);
    void finish(int result);

    wxButton* monoMixButton_ = nullptr;
    wxButton* separateButton_ = nullptr;
    wxStaticText* thirdLine_ = nullptr;
    wxStaticText* secondLine_ = nullptr;
    wxStaticText* descriptionText_ = nullptr;
};
