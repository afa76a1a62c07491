/*
 * Builds and runs the custom-meter dialog. The constructor lays out a caption, a divisions slider
 * and Ok and Cancel buttons in nested box sizers. The event table routes the two buttons and the
 * close box to handlers that end the modal run. ShowModal then returns the slider's value on Ok
 * and 0 on Cancel or close. The slider never goes below minDivisions, so a caller can tell a
 * choice from a refusal.
 */
#include "visualisations/MeterGeneratorDialog.h"

#include <wx/button.h>
#include <wx/font.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/stattext.h>

namespace {
// Ids for the event table; only ID_Ok and ID_Cancel are routed, and ID_Text and ID_Slider only
// name their controls.
enum { ID_Text = 1003, ID_Slider = 1004, ID_Ok = 1007, ID_Cancel = 1009 };
}

wxBEGIN_EVENT_TABLE(MeterGeneratorDialog, wxDialog)
    EVT_BUTTON(ID_Ok, MeterGeneratorDialog::onOk)
    EVT_BUTTON(ID_Cancel, MeterGeneratorDialog::onCancel)
    EVT_CLOSE(MeterGeneratorDialog::onClose)
wxEND_EVENT_TABLE()

MeterGeneratorDialog::MeterGeneratorDialog(wxWindow* parent, wxWindowID id, const wxString& title,
                                           const wxPoint& position, const wxSize& size, long style)
    : wxDialog(parent, id, title, position, size, style, "dialog")
{
    // The controls exist once the constructor returns, so getSlider gives a live slider from then
    // on.
    createControls();
}

void MeterGeneratorDialog::createControls()
{
    const wxFont font(wxFontInfo(8).Family(wxFONTFAMILY_SWISS).FaceName("Tahoma"));
    auto* outer = new wxBoxSizer(wxHORIZONTAL);
    SetSizer(outer);
    auto* column = new wxBoxSizer(wxVERTICAL);
    // (The toolkit refuses centring combined with expanding, and centring
    // along a box sizer's own direction; the flags below give the same look.)
    outer->Add(column, 1, wxEXPAND | wxALL, 5);

    auto* text = new wxStaticText(this, ID_Text, "Divisions per beat", wxPoint(45, 5), wxDefaultSize, 0,
                                  "WxStaticText1");
    text->SetFont(font);
    column->Add(text, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);

    // The initial value and the range both start at minDivisions, so the slider's value can never
    // be 0, the cancel result.
    divSlider_ = new wxSlider(this, ID_Slider, minDivisions, minDivisions, maxDivisions, wxPoint(15, 32),
                              wxSize(150, 45), wxSL_HORIZONTAL | wxSL_LABELS | wxSL_AUTOTICKS | wxSL_SELRANGE,
                              wxDefaultValidator, "divSlider_");
    divSlider_->SetFont(font);
    column->Add(divSlider_, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    column->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    auto* ok = new wxButton(this, ID_Ok, "Ok", wxPoint(5, 5), wxSize(75, 25), 0, wxDefaultValidator, "okButton");
    ok->SetFont(font);
    buttons->Add(ok, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    auto* cancel = new wxButton(this, ID_Cancel, "Cancel", wxPoint(90, 5), wxSize(75, 25), 0, wxDefaultValidator,
                                "cancelButton");
    cancel->SetFont(font);
    buttons->Add(cancel, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);

    SetTitle("Create custom meter");
    SetIcon(wxNullIcon);
    Layout();
    // Fit and SetSizeHints measure the sizers' contents, so they must come after every control has
    // been added.
    GetSizer()->Fit(this);
    GetSizer()->SetSizeHints(this);
    Center();
}

void MeterGeneratorDialog::onOk(wxCommandEvent&)
{
    // The slider value, 2 to 10, becomes ShowModal's return value.
    EndModal(divSlider_->GetValue());
}

void MeterGeneratorDialog::onCancel(wxCommandEvent&)
{
    // 0 lies outside the slider's range, so it marks a cancel.
    EndModal(0);
}

// The close box ends the modal run like Cancel; the dialog is not destroyed
// inside its own modal run (its owner destroys it afterwards).
void MeterGeneratorDialog::onClose(wxCloseEvent&)
{
    // Outside a modal run there is no result to hand back, so the close box only hides the dialog.
    if (IsModal())
        EndModal(0);
    else
        Hide();
}
