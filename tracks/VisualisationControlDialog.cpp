/*
 * Shows one track's visualisations by name and lets the user add, delete and reorder them. The
 * dialog keeps its own copy of the track's vector. Each edit changes that copy, hands it back
 * through Track::setVisualisations, marks the project changed and then rereads everything with
 * refreshList, so the rows and the copy stay in step. Rows run backwards against the vector, and
 * every row is turned into an index through elementOfRow. Adding and deleting also re-lay the
 * tracks out, since panel heights can change.
 */
#include "tracks/VisualisationControlDialog.h"

#include "model/Project.h"
#include "tracks/Track.h"
#include "tracks/VisualisationAddDialog.h"
#include "visualisations/AudioTrackEditor.h"
#include "visualisations/DrumTrackHost.h"
#include "visualisations/MidiTrackEditor.h"
#include "visualisations/RulerVis.h"
#include "visualisations/PanelGroup.h"
#include "visualisations/ViewShell.h"
#include "visualisations/Visualisation.h"

#include <wx/button.h>
#include <wx/listbox.h>
#include <wx/sizer.h>

#include <utility>

namespace {

wxFont controlDialogFont()
{
    return wxFont(8, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false, "Tahoma");
}

// A view with panel controls changes the panel's height.
void relayout()
{
    // Does nothing when ViewShell::get gives no shell.
    if (ViewShell* shell = ViewShell::get())
        shell->layoutTracks();
}

} // namespace

VisualisationControlDialog::VisualisationControlDialog(wxWindow* parent, Track* owner, wxWindowID id,
                                                       const wxString& title, const wxPoint& position,
                                                       const wxSize& size, long style)
    : wxDialog(parent, id, title, position, size, style, "dialog"), track(owner)
{
    createControls();
    // Passing -1 selects no row, which leaves Delete enabled until a row is chosen.
    refreshList(-1);
    Bind(wxEVT_CLOSE_WINDOW, &VisualisationControlDialog::onClose, this);
}

void VisualisationControlDialog::createControls()
{
    auto* dialogSizer = new wxBoxSizer(wxHORIZONTAL);
    SetSizer(dialogSizer);
    SetAutoLayout(true);
    auto* rowSizer = new wxBoxSizer(wxHORIZONTAL);
    dialogSizer->Add(rowSizer, 1, wxALL | wxEXPAND, 5);

    listBox = new wxListBox(this, ID_List, wxPoint(5, 44), wxSize(121, 97), 0, nullptr, wxLB_SINGLE,
                            wxDefaultValidator, "listBox");
    listBox->SetFont(controlDialogFont());
    // Choosing a row decides again whether Delete may be pressed.
    listBox->Bind(wxEVT_LISTBOX, &VisualisationControlDialog::onSelect, this);
    rowSizer->Add(listBox, 1, wxALL | wxEXPAND, 5);

    auto* buttonColumn = new wxBoxSizer(wxVERTICAL);
    rowSizer->Add(buttonColumn, 0, wxALIGN_CENTER | wxALL, 5);
    // Every button gets the same size, font and column. The y value is only a starting position,
    // because the sizer's layout places the buttons.
    const auto button = [&](int id, const char* text, int y, const char* windowName) {
        auto* made = new wxButton(this, id, text, wxPoint(5, y), wxSize(75, 25), 0, wxDefaultValidator, windowName);
        made->SetFont(controlDialogFont());
        buttonColumn->Add(made, 0, wxALIGN_CENTER | wxALL, 5);
        return made;
    };
    addButton = button(ID_Add, "Add...", 5, "addButton_");
    deleteButton = button(ID_Delete, "Delete", 40, "deleteButton_");
    moveUpButton = button(ID_MoveUp, "Move up", 75, "moveUpButton_");
    moveDownButton = button(ID_MoveDown, "Move down", 110, "moveDownButton_");
    closeButton = button(ID_Close, "Close", 145, "closeButton_");
    addButton->Bind(wxEVT_BUTTON, &VisualisationControlDialog::onAdd, this);
    deleteButton->Bind(wxEVT_BUTTON, &VisualisationControlDialog::onDelete, this);
    moveUpButton->Bind(wxEVT_BUTTON, &VisualisationControlDialog::onMoveUp, this);
    moveDownButton->Bind(wxEVT_BUTTON, &VisualisationControlDialog::onMoveDown, this);
    closeButton->Bind(wxEVT_BUTTON, &VisualisationControlDialog::onCloseButton, this);

    dialogSizer->Layout();
    dialogSizer->Fit(this);
    dialogSizer->SetSizeHints(this);
    Centre(wxBOTH);
}

void VisualisationControlDialog::run(Track& track)
{
    VisualisationControlDialog dialog(PanelGroup::mainWindow(), &track);
    dialog.ShowModal();
}

bool VisualisationControlDialog::isDeletable(const Visualisation* visualisation)
{
    // The editors own the data their track shows and saves; the ruler is
    // what the track's span comes from.
    return visualisation && !dynamic_cast<const MidiTrackEditor*>(visualisation) &&
           !dynamic_cast<const AudioTrackEditor*>(visualisation) && !dynamic_cast<const RulerVis*>(visualisation);
}

void VisualisationControlDialog::refreshList(int row)
{
    listBox->Clear();
    // Without a track the copy is empty and the list shows nothing.
    visualisations = track ? track->getVisualisations() : std::vector<Visualisation*>();
    // Appended back to front, so row 0 is the last element. With three views, rows 0, 1 and 2 are
    // elements 2, 1 and 0, which matches elementOfRow.
    for (auto it = visualisations.rbegin(); it != visualisations.rend(); ++it)
        listBox->Append((*it)->getName());
    // A row past the end is ignored and nothing is selected.
    if (row != -1 && row < static_cast<int>(listBox->GetCount()))
        listBox->SetSelection(row);
    enableDelete();
}

void VisualisationControlDialog::enableDelete()
{
    const int row = listBox->GetSelection();
    const int rows = static_cast<int>(visualisations.size());
    // With no row selected, Delete stays enabled and onDelete then returns at once. Otherwise the
    // selected row's element decides: for example, row 0 of 3 checks element 2.
    deleteButton->Enable(row == wxNOT_FOUND || isDeletable(visualisations[elementOfRow(row, rows)]));
}

void VisualisationControlDialog::onSelect(wxCommandEvent&)
{
    enableDelete();
}

void VisualisationControlDialog::onAdd(wxCommandEvent&)
{
    // The add dialog works on the track directly, so the copy is stale until refreshList below.
    if (track) {
        VisualisationAddDialog dialog(PanelGroup::mainWindow(), track);
        dialog.ShowModal();
    }
    relayout();
    // Row 0 (the last element) is selected whether or not anything was added.
    refreshList(0);
}

void VisualisationControlDialog::onDelete(wxCommandEvent&)
{
    const int row = listBox->GetSelection();
    const int rows = static_cast<int>(visualisations.size());
    // The checks run against the copy's size, so a selection outside the copy changes nothing.
    if (!track || row == wxNOT_FOUND || row >= rows)
        return;
    const int element = elementOfRow(row, rows);
    Visualisation* doomed = visualisations[element];
    if (!isDeletable(doomed))
        return;
    // The copy loses the view first, so the vector handed back no longer names it.
    visualisations.erase(visualisations.begin() + element);
    // The track lets go of it (and its menu entry) before it is freed, so
    // neither the list nor the menu ever holds a freed view.
    track->releaseVisualisation(doomed);
    track->setVisualisations(visualisations);
    delete doomed;
    // A salience image or drum strip may have been what lay under the notes.
    if (auto* host = dynamic_cast<DrumTrackHost*>(track))
        host->updateBackgroundShown();
    // Marks the project changed only after the view is really gone, and re-lays the tracks out
    // because the view's panel controls are gone.
    Project::markCurrentChanged();
    relayout();
    refreshList(-1);
}

void VisualisationControlDialog::moveSelected(int step)
{
    const int row = listBox->GetSelection();
    const int rows = static_cast<int>(visualisations.size());
    // A step of -1 moves toward row 0, which is the vector's end. For example, with 3 rows, row 1
    // moved up targets row 0, and elements 1 and 2 swap.
    const int target = row + step;
    // Moving past either end does nothing.
    if (!track || row == wxNOT_FOUND || row >= rows || target < 0 || target >= rows)
        return;
    std::swap(visualisations[elementOfRow(row, rows)], visualisations[elementOfRow(target, rows)]);
    track->setVisualisations(visualisations);
    Project::markCurrentChanged();
    // The moved row stays selected, so repeated presses keep moving it.
    refreshList(target);
}

void VisualisationControlDialog::onMoveUp(wxCommandEvent&)
{
    moveSelected(-1);
}

void VisualisationControlDialog::onMoveDown(wxCommandEvent&)
{
    moveSelected(1);
}

void VisualisationControlDialog::onCloseButton(wxCommandEvent&)
{
    // Ends the run with 0 in the same way as closing from the title bar.
    if (IsModal())
        EndModal(0);
    else
        Hide();
}

void VisualisationControlDialog::onClose(wxCloseEvent&)
{
    if (IsModal())
        EndModal(0);
    else
        Hide();
}
