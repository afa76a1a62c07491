#include "dialogs/PListSelectDialog.h"

#include "model/ModelStrings.h"

#include <wx/button.h>
#include <wx/font.h>
#include <wx/listbox.h>

wxBEGIN_EVENT_TABLE(PListSelectDialog, wxDialog)
    EVT_BUTTON(PListSelectDialog::ID_Ok, PListSelectDialog::onOk)
    EVT_BUTTON(PListSelectDialog::ID_Cancel, PListSelectDialog::onCancel)
    EVT_BUTTON(PListSelectDialog::ID_New, PListSelectDialog::onNew)
    EVT_CLOSE(PListSelectDialog::onClose)
    EVT_SHOW(PListSelectDialog::onShow)
wxEND_EVENT_TABLE()

PListSelectDialog::PListSelectDialog(wxWindow* parent, const wxString& title, const std::vector<std::string>& names,
                                     bool showNew, const wxPoint& position, const wxSize& size, long style)
    : wxDialog(parent, ID_Dialog, title, position, size, style, "dialog")
{
    SetTitle(title);
    SetSize(8, 8, 188, 208);
    CentreOnParent();

    const wxFont font(wxFontInfo(8).Family(wxFONTFAMILY_SWISS).FaceName("Tahoma"));
    newButton_ = new wxButton(this, ID_New, "New", wxPoint(66, 146), wxSize(42, 30), 0, wxDefaultValidator,
                              "newButton_");
    cancelButton_ = new wxButton(this, ID_Cancel, "Cancel", wxPoint(113, 145), wxSize(50, 31), 0,
                                 wxDefaultValidator, "cancelButton_");
    okButton_ = new wxButton(this, ID_Ok, "OK", wxPoint(18, 146), wxSize(43, 29), 0, wxDefaultValidator,
                             "okButton_");
    wxArrayString choices;
    for (const std::string& name : names)
        choices.Add(toWxString(name));
    listBox = new wxListBox(this, ID_List, wxPoint(4, 5), wxSize(171, 131), choices, wxLB_SINGLE,
                            wxDefaultValidator, "listBox");
    for (wxWindow* control : {static_cast<wxWindow*>(newButton_), static_cast<wxWindow*>(cancelButton_),
                              static_cast<wxWindow*>(okButton_), static_cast<wxWindow*>(listBox)})
        control->SetFont(font);
    newButton_->Show(showNew);
}

void PListSelectDialog::finish(int result)
{
    // Ends the modal run; shown modeless, the dialog only hides, so that it
    // never destroys itself while a caller still holds it.
    if (IsModal())
        EndModal(result);
    else {
        SetReturnCode(result);
        Hide();
    }
}

void PListSelectDialog::onOk(wxCommandEvent&)
{
    finish(listBox->GetSelection() == wxNOT_FOUND ? NothingChosen : listBox->GetSelection());
}

void PListSelectDialog::onCancel(wxCommandEvent&)
{
    finish(NothingChosen);
}

void PListSelectDialog::onNew(wxCommandEvent&)
{
    finish(NewResult);
}

// GTK's list selects its first row when the dialog appears; the chooser
// starts with nothing selected, so that OK without a choice stays "nothing".
void PListSelectDialog::onShow(wxShowEvent& event)
{
    if (event.IsShown())
        listBox->SetSelection(wxNOT_FOUND);
    event.Skip();
}

// The title bar's close box means "nothing chosen", like Cancel.
void PListSelectDialog::onClose(wxCloseEvent&)
{
    finish(NothingChosen);
}
