/*
 * Builds a fixed dialog of four analyser check boxes under an info line, with OK and Cancel below,
 * all laid out by sizers. OK ends the dialog with the mask that getMask reads from the ticked
 * boxes, while Cancel and the title bar end it with 0. finish either ends the modal run or, when
 * the dialog is shown without one, stores the code and hides the dialog.
 */
#include "dialogs/AnalyserDialog.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/font.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

wxBEGIN_EVENT_TABLE(AnalyserDialog, wxDialog)
    EVT_BUTTON(AnalyserDialog::ID_Ok, AnalyserDialog::onOk)
    EVT_BUTTON(AnalyserDialog::ID_Cancel, AnalyserDialog::onCancel)
    EVT_CLOSE(AnalyserDialog::onClose)
wxEND_EVENT_TABLE()

AnalyserDialog::AnalyserDialog(wxWindow* parent)
    : wxDialog(parent, ID_Dialog, "Select analysers to run", wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxCLOSE_BOX | wxDIALOG_NO_PARENT, "dialog")
{
    createControls();
}

void AnalyserDialog::createControls()
{
    const wxFont font(wxFontInfo(8).Family(wxFONTFAMILY_SWISS).FaceName("Tahoma"));
    auto* outer = new wxBoxSizer(wxHORIZONTAL);
    auto* column = new wxBoxSizer(wxVERTICAL);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    SetSizer(outer);
    // The column is the only item of the outer row, so the column is centred vertically with a 5
    // pixel border.
    outer->Add(column, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);

    infoText = new wxStaticText(this, ID_InfoText, "Select analysers to run for track ", wxDefaultPosition,
                                wxDefaultSize, 0, "infoText");
    // The check boxes keep their text readable where the theme needs more
    // room than the fixed sizes give.
    auto box = [this](int id, const char* label, const char* name) {
        auto* check = new wxCheckBox(this, id, label, wxDefaultPosition, wxSize(125, 17), 0, wxDefaultValidator, name);
        check->SetMinSize(check->GetBestSize());
        return check;
    };
    meterBox = box(ID_Meter, "Meter analysis", "meterBox");
    chordBox = box(ID_Chord, "Chord transcription", "chordBox");
    bassBox = box(ID_Bass, "Bass line transcription", "bassBox");
    melodyBox = box(ID_Melody, "Melody transcription", "melodyBox");
    okButton = new wxButton(this, ID_Ok, "OK", wxDefaultPosition, wxSize(76, 27), 0, wxDefaultValidator, "okButton");
    cancelButton = new wxButton(this, ID_Cancel, "Cancel", wxDefaultPosition, wxSize(75, 25), 0,
                                wxDefaultValidator, "cancelButton");

    for (wxWindow* control : {static_cast<wxWindow*>(infoText), static_cast<wxWindow*>(meterBox),
                              static_cast<wxWindow*>(chordBox), static_cast<wxWindow*>(bassBox),
                              static_cast<wxWindow*>(melodyBox), static_cast<wxWindow*>(okButton),
                              static_cast<wxWindow*>(cancelButton)})
        control->SetFont(font);

    // The info line and the four boxes stack from the top in this order, each centred
    // horizontally.
    for (wxWindow* control : {static_cast<wxWindow*>(infoText), static_cast<wxWindow*>(meterBox),
                              static_cast<wxWindow*>(chordBox), static_cast<wxWindow*>(bassBox),
                              static_cast<wxWindow*>(melodyBox)})
        column->Add(control, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);
    // The button row goes under the boxes, with OK to the left of Cancel.
    column->Add(buttons, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);
    buttons->Add(okButton, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    buttons->Add(cancelButton, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);

    // Fit sizes the dialog to what the sizers need and SetSizeHints makes that its minimum, so
    // this must run after every control has been added.
    outer->Layout();
    outer->Fit(this);
    outer->SetSizeHints(this);
    Centre(wxBOTH);
}

int AnalyserDialog::getMask() const
{
    // Each ticked box adds its own bit, so the sum equals a bitwise or. Meter and chord ticked
    // give 1 + 4 = 5, and nothing ticked gives 0, the same result as Cancel.
    return (melodyBox->GetValue() ? Melody : 0) + (chordBox->GetValue() ? Chords : 0) +
           (bassBox->GetValue() ? BassLine : 0) + (meterBox->GetValue() ? MeterAnalysis : 0);
}

void AnalyserDialog::finish(int result)
{
    // Never destroys itself: the caller owns the dialog.
    if (IsModal())
        EndModal(result);
    else {
        // Without a modal run the result is kept as the return code, so the caller can read it
        // after the dialog hides.
        SetReturnCode(result);
        Hide();
    }
}

void AnalyserDialog::onOk(wxCommandEvent&)
{
    finish(getMask());
}

void AnalyserDialog::onCancel(wxCommandEvent&)
{
    finish(0);
}

// Closing by the title bar chooses nothing, like Cancel.
void AnalyserDialog::onClose(wxCloseEvent&)
{
    finish(0);
}
