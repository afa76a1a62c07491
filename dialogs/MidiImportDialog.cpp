/*
 * Builds a dialog of three buttons beside a multiple-choice track list, over a File information
 * group that holds the file name and the notice, all laid out by nested sizers. The caller fills
 * it through setTrackNames, setNotice and setFileName, each of which lays the dialog out again to
 * fit the new content. The caller then runs it modally and reads getSelections. Import ends the
 * dialog with wxID_OK, and Cancel and the title bar end it with wxID_CANCEL. finish either ends
 * the modal run or, when the dialog is shown without one, stores the code and hides the dialog.
 */
#include "dialogs/MidiImportDialog.h"

#include <wx/button.h>
#include <wx/font.h>
#include <wx/icon.h>
#include <wx/intl.h>
#include <wx/listbox.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include <algorithm>

MidiImportDialog::MidiImportDialog(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& position,
                                   const wxSize& size, long style)
    : wxDialog(parent, id, title, position, size, style, "dialog")
{
    createControls();
}

void MidiImportDialog::createControls()
{
    // The face is substituted where it is missing; the swiss family stands behind it.
    const wxFont font(wxFontInfo(8).Family(wxFONTFAMILY_SWISS).FaceName("Microsoft Sans Serif"));

    // The given positions are replaced by those the sizers set at relayout.
    importButton_ = new wxButton(this, ID_Import, _("Import"), wxPoint(5, 5), wxSize(75, 25), 0,
                                 wxDefaultValidator, "ImportButton");
    importButton_->SetToolTip(_("Import selected tracks"));
    // Several tracks can be selected at once, and long names get a horizontal scroll bar that
    // appears only when needed.
    trackList_ = new wxListBox(this, ID_TrackList, wxPoint(100, 5), wxSize(250, 250), wxArrayString(),
                               wxLB_MULTIPLE | wxLB_HSCROLL | wxLB_NEEDED_SB, wxDefaultValidator, "listBox");
    auto* group = new wxStaticBox(this, wxID_ANY, _("File information"), wxDefaultPosition, wxDefaultSize, 0,
                                  "groupBox");
    // The file name and notice are children of the group box, as the static box sizer below
    // expects.
    fileName_ = new wxStaticText(group, ID_FileName, "FileName", wxPoint(10, 20), wxDefaultSize, 0, "FileName");
    notice_ = new wxStaticText(group, ID_Notice, "Copyright", wxPoint(10, 47), wxDefaultSize, 0, "Copyright");
    importAllButton_ = new wxButton(this, ID_ImportAll, _("Import all"), wxPoint(5, 40), wxSize(75, 25), 0,
                                    wxDefaultValidator, "ImportAllButton");
    importAllButton_->Enable(false);
    cancelButton_ = new wxButton(this, ID_Cancel, _("Cancel"), wxPoint(5, 75), wxSize(75, 25), 0,
                                 wxDefaultValidator, "CancelButton");
    cancelButton_->SetToolTip(_("Cancel MIDI import"));
    for (wxWindow* control : {static_cast<wxWindow*>(importButton_), static_cast<wxWindow*>(trackList_),
                              static_cast<wxWindow*>(fileName_), static_cast<wxWindow*>(notice_),
                              static_cast<wxWindow*>(importAllButton_), static_cast<wxWindow*>(cancelButton_)})
        control->SetFont(font);

    auto* buttons = new wxBoxSizer(wxVERTICAL);
    for (wxButton* button : {importButton_, importAllButton_, cancelButton_})
        buttons->Add(button, 0, wxALIGN_CENTER | wxALL, 5);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(buttons, 0, wxALIGN_CENTER | wxALL, 5);
    // Proportion 1 lets the list take any extra width the row gains.
    row->Add(trackList_, 1, wxALIGN_CENTER | wxALL, 5);
    auto* information = new wxStaticBoxSizer(group, wxVERTICAL);
    information->Add(fileName_, 0, wxALIGN_CENTER | wxALL, 5);
    information->Add(notice_, 0, wxALIGN_CENTER | wxALL, 5);
    auto* main = new wxBoxSizer(wxVERTICAL);
    main->Add(row, 1, wxALIGN_CENTER | wxALL, 5);
    // The information group keeps its natural size under the row.
    main->Add(information, 0, wxALL, 5);

    SetTitle(_("MIDI import"));
    SetIcon(wxNullIcon);
    SetSizer(main);
    relayout();
    Centre(wxBOTH);

    importButton_->Bind(wxEVT_BUTTON, &MidiImportDialog::onImport, this);
    cancelButton_->Bind(wxEVT_BUTTON, &MidiImportDialog::onCancel, this);
    Bind(wxEVT_CLOSE_WINDOW, &MidiImportDialog::onClose, this);
}

void MidiImportDialog::relayout()
{
    // Fit makes the dialog as large as the sizers now need and SetSizeHints makes that its
    // minimum. Each setter calls this because new names or labels change the size needed.
    GetSizer()->Layout();
    GetSizer()->Fit(this);
    GetSizer()->SetSizeHints(this);
}

void MidiImportDialog::setTrackNames(const wxArrayString& names)
{
    trackList_->Set(names);
    relayout();
}

void MidiImportDialog::setNotice(const wxString& text)
{
    // A hidden text is left out of the layout, so relayout closes up its space in the group.
    if (text.empty())
        notice_->Hide();
    notice_->SetLabel(text);
    relayout();
}

void MidiImportDialog::setFileName(const wxString& text)
{
    fileName_->SetLabel(text);
    relayout();
}

std::vector<int> MidiImportDialog::getSelections() const
{
    wxArrayInt selected;
    // The indices are sorted so callers get them in ascending order whatever order the list box
    // reports them in; selections 3 and 0 give {0, 3}.
    trackList_->GetSelections(selected);
    std::vector<int> indices(selected.begin(), selected.end());
    std::sort(indices.begin(), indices.end());
    return indices;
}

void MidiImportDialog::finish(int result)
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

void MidiImportDialog::onImport(wxCommandEvent&)
{
    // DialogMidiImportUi imports only after this result.
    finish(wxID_OK);
}

void MidiImportDialog::onCancel(wxCommandEvent&)
{
    finish(wxID_CANCEL);
}

void MidiImportDialog::onClose(wxCloseEvent&)
{
    finish(wxID_CANCEL);
}
