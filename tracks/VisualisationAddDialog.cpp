/*
 * Builds a small dialog that lists the visualisation kinds a track offers and adds the chosen kind
 * to that track. The constructor lays out the list and two buttons, then fills the list with
 * translated names from AddableVisualisations::offeredOn. onAdd hands the selected text to
 * AddableVisualisations::addTo, keeps the result in added, repaints the track and ends the run.
 * Every way out goes through finish, which ends a modal run or only hides a dialog shown without
 * one.
 */
#include "tracks/VisualisationAddDialog.h"

#include "tracks/AddableVisualisations.h"
#include "tracks/Track.h"
#include "visualisations/PanelGroup.h"
#include "visualisations/ViewShell.h"

#include <wx/button.h>
#include <wx/intl.h>
#include <wx/listbox.h>
#include <wx/sizer.h>

namespace {

wxFont addDialogFont()
{
    return wxFont(8, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false, "Tahoma");
}

} // namespace

VisualisationAddDialog::VisualisationAddDialog(wxWindow* parent, Track* owner, wxWindowID id, const wxString& title,
                                               const wxPoint& position, const wxSize& size, long style)
    : wxDialog(parent, id, title, position, size, style, "dialog"), track(owner)
{
    createControls();
    // Without a track the list stays empty, and Add can add nothing.
    if (track)
        for (const AddableVisualisation& kind : AddableVisualisations::offeredOn(*track))
            listBox->Append(wxGetTranslation(kind.name));
    // The title-bar close goes through finish too, so it ends a run with wxID_CANCEL like the
    // Cancel button.
    Bind(wxEVT_CLOSE_WINDOW, &VisualisationAddDialog::onClose, this);
}

void VisualisationAddDialog::createControls()
{
    auto* dialogSizer = new wxBoxSizer(wxHORIZONTAL);
    SetSizer(dialogSizer);
    SetAutoLayout(true);
    auto* rowSizer = new wxBoxSizer(wxHORIZONTAL);
    dialogSizer->Add(rowSizer, 1, wxALL | wxEXPAND, 5);

    listBox = new wxListBox(this, ID_List, wxPoint(5, 5), wxSize(121, 97), 0, nullptr, wxLB_SINGLE,
                            wxDefaultValidator, "listBox");
    listBox->SetFont(addDialogFont());
    rowSizer->Add(listBox, 0, wxALL | wxEXPAND, 5);

    auto* buttonColumn = new wxBoxSizer(wxVERTICAL);
    rowSizer->Add(buttonColumn, 0, wxALIGN_CENTER | wxALL, 5);
    addButton = new wxButton(this, ID_Add, "Add to track", wxPoint(5, 5), wxSize(75, 25), 0, wxDefaultValidator,
                             "addButton_");
    cancelButton = new wxButton(this, ID_Cancel, "Cancel", wxPoint(5, 40), wxSize(75, 25), 0, wxDefaultValidator,
                                "cancelButton_");
    for (wxButton* button : {addButton, cancelButton}) {
        button->SetFont(addDialogFont());
        buttonColumn->Add(button, 0, wxALIGN_CENTER | wxALL, 5);
    }
    addButton->Bind(wxEVT_BUTTON, &VisualisationAddDialog::onAdd, this);
    cancelButton->Bind(wxEVT_BUTTON, &VisualisationAddDialog::onCancel, this);

    dialogSizer->Layout();
    dialogSizer->Fit(this);
    dialogSizer->SetSizeHints(this);
    Centre(wxBOTH);
}

int VisualisationAddDialog::run(Track& track)
{
    VisualisationAddDialog dialog(PanelGroup::mainWindow(), &track);
    return dialog.ShowModal();
}

void VisualisationAddDialog::finish(int result)
{
    // EndModal applies only while ShowModal is running.
    if (IsModal())
        EndModal(result);
    else
        Hide();
}

void VisualisationAddDialog::onAdd(wxCommandEvent&)
{
    // addTo receives the translated text the list shows, not the untranslated kind name, so it has
    // to match on that text. A null result means nothing was added.
    added = track ? AddableVisualisations::addTo(*track, listBox->GetStringSelection()) : nullptr;
    // The track is repainted even when nothing was added.
    if (track)
        track->Refresh(true);
    finish(added ? wxID_OK : wxID_CANCEL);
}

void VisualisationAddDialog::onCancel(wxCommandEvent&)
{
    finish(wxID_CANCEL);
}

void VisualisationAddDialog::onClose(wxCloseEvent&)
{
    finish(wxID_CANCEL);
}
