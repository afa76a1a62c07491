#include "dialogs/ImportAudioDialog.h"

#include <wx/button.h>
#include <wx/font.h>
#include <wx/icon.h>
#include <wx/stattext.h>

#include <algorithm>

namespace {

// Fixed positions; a control whose text needs more room than its given size
// (GTK's fonts run larger) grows to its best size.
void growToBestSize(wxWindow* control, const wxSize& given)
{
    const wxSize best = control->GetBestSize();
    control->SetSize(std::max(given.x, best.x), std::max(given.y, best.y));
}

} // namespace

ImportAudioDialog::ImportAudioDialog(wxWindow* parent, wxWindowID id, const wxString& title,
                                     const wxPoint& position, const wxSize& size, long style)
    : wxDialog(parent, id, title, position, size, style, "dialog")
{
    createControls();
}

void ImportAudioDialog::createControls()
{
    SetTitle("Import Audio");
    SetIcon(wxNullIcon);
    SetSize(8, 8, 215, 115);

    const wxFont font(wxFontInfo(8).Family(wxFONTFAMILY_SWISS).FaceName("Tahoma"));
    monoMixButton_ = new wxButton(this, ID_MonoMix, "Mono mix", wxPoint(113, 55), wxSize(90, 28), 0,
                                  wxDefaultValidator, "WxButton1");
    separateButton_ = new wxButton(this, ID_Separate, "Separate tracks", wxPoint(6, 55), wxSize(90, 28), 0,
                                   wxDefaultValidator, "separateButton_");
    thirdLine_ = new wxStaticText(this, ID_ThirdLine, "separate tracks or to create a mono mix?", wxPoint(6, 34),
                                  wxDefaultSize, 0, "WxStaticText2");
    secondLine_ = new wxStaticText(this, ID_SecondLine, "channels. Do you wish to import them as", wxPoint(6, 22),
                                   wxDefaultSize, 0, "WxStaticText1");
    descriptionText_ = new wxStaticText(this, ID_DescriptionText, "The selected audio file contains multiple",
                                        wxPoint(6, 10), wxDefaultSize, 0, "descriptionText_");
    for (wxWindow* control : GetChildren())
        control->SetFont(font);
    for (wxStaticText* text : {thirdLine_, secondLine_, descriptionText_})
        text->SetSize(text->GetBestSize());
    growToBestSize(separateButton_, wxSize(90, 28));
    growToBestSize(monoMixButton_, wxSize(90, 28));
    // Keep the two buttons apart when the first one grew.
    const int monoLeft = std::max(113, separateButton_->GetRect().GetRight() + 8);
    monoMixButton_->Move(monoLeft, 55);

    // The dialog grows with its controls, never below its given size.
    wxSize needed(0, 0);
    for (wxWindow* control : GetChildren()) {
        needed.x = std::max(needed.x, control->GetRect().GetRight() + 7);
        needed.y = std::max(needed.y, control->GetRect().GetBottom() + 7);
    }
    const wxSize client = GetClientSize();
    SetClientSize(std::max(client.x, needed.x), std::max(client.y, needed.y));
    Centre(wxBOTH);

    separateButton_->Bind(wxEVT_BUTTON, &ImportAudioDialog::onSeparate, this);
    monoMixButton_->Bind(wxEVT_BUTTON, &ImportAudioDialog::onMonoMix, this);
    Bind(wxEVT_CLOSE_WINDOW, &ImportAudioDialog::onClose, this);
}

void ImportAudioDialog::finish(int result)
{
    // The caller destroys the dialog after its modal run; it never destroys
    // itself inside it.
    if (IsModal())
        EndModal(result);
    else {
        SetReturnCode(result);
        Hide();
    }
}

void ImportAudioDialog::onSeparate(wxCommandEvent&)
{
    finish(SeparateTracks);
}

void ImportAudioDialog::onMonoMix(wxCommandEvent&)
{
    finish(MonoMix);
}

// Closed by the title bar: nothing chosen, which imports separate tracks.
void ImportAudioDialog::onClose(wxCloseEvent&)
{
    finish(SeparateTracks);
}
