#include "dialogs/AboutDialog.h"

#include <wx/button.h>
#include <wx/ffile.h>
#include <wx/filename.h>
#include <wx/font.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

wxBEGIN_EVENT_TABLE(AboutDialog, wxDialog)
    EVT_BUTTON(AboutDialog::ID_Ok, AboutDialog::onOk)
    EVT_CLOSE(AboutDialog::onClose)
wxEND_EVENT_TABLE()

AboutDialog::AboutDialog(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& position,
                         const wxSize& size, long style)
    : wxDialog(parent, id, title, position, size, style, "dialog")
{
    createControls();
}

void AboutDialog::createControls()
{
    mainSizer = new wxBoxSizer(wxVERTICAL);
    SetSizer(mainSizer);
    SetAutoLayout(true);

    titleRow = new wxBoxSizer(wxHORIZONTAL);
    mainSizer->Add(titleRow, 0, wxALIGN_CENTER | wxALL, 5);
    WxStaticText1 = new wxStaticText(this, ID_Title, "Drassel Korbelt", wxDefaultPosition, wxDefaultSize, 0,
                                     "WxStaticText1");
    WxStaticText1->SetFont(wxFont(wxFontInfo(16).Family(wxFONTFAMILY_SWISS).FaceName("Tahoma")));
    titleRow->Add(WxStaticText1, 0, wxALIGN_CENTER | wxALL, 5);

    const wxFont memoFont(wxFontInfo(8).Family(wxFONTFAMILY_SWISS).FaceName("Microsoft Sans Serif"));
    memoRow = new wxBoxSizer(wxHORIZONTAL);
    mainSizer->Add(memoRow, 1, wxEXPAND | wxALL, 5);
    WxMemo1 = new wxTextCtrl(this, ID_Memo, wxEmptyString, wxDefaultPosition, wxSize(550, 200),
                             wxTE_MULTILINE | wxTE_READONLY, wxDefaultValidator, "WxMemo1");
    WxMemo1->SetFont(memoFont);
    WxMemo1->SetFocus();
    memoRow->Add(WxMemo1, 0, wxEXPAND | wxALL, 5);

    buttonRow = new wxBoxSizer(wxHORIZONTAL);
    mainSizer->Add(buttonRow, 0, wxALIGN_CENTER | wxALL, 5);
    buttonSizer = new wxBoxSizer(wxHORIZONTAL);
    buttonRow->Add(buttonSizer, 0, 0, 0);
    WxButton1 = new wxButton(this, ID_Ok, "Ok", wxDefaultPosition, wxSize(75, 25), 0, wxDefaultValidator,
                             "WxButton1");
    WxButton1->SetFont(memoFont);
    buttonSizer->Add(WxButton1, 0, wxALIGN_CENTER | wxALL, 5);

    SetTitle("About");
    Layout();
    GetSizer()->Fit(this);
    GetSizer()->SetSizeHints(this);
    CentreOnParent();

    // The text is whatever "licenses.txt" the working folder holds; a missing
    // or unreadable file leaves the memo empty and is not reported. Read
    // bytes, not through LoadFile, which would log a missing file as an error.
    const wxString name = _("licenses.txt");
    if (wxFileName::FileExists(name)) {
        wxFFile file(name, "rb");
        wxString text;
        if (file.IsOpened() && file.ReadAll(&text, wxConvAuto()))
            WxMemo1->ChangeValue(text);
    }
    WxMemo1->SetInsertionPointEnd();
}

void AboutDialog::finish()
{
    if (IsModal())
        EndModal(0);
    else
        Hide();
}

void AboutDialog::onOk(wxCommandEvent&)
{
    finish();
}

// Closed by the title bar: the same as Ok, and the dialog stays alive (its
// owner, the main window, destroys it).
void AboutDialog::onClose(wxCloseEvent&)
{
    finish();
}
