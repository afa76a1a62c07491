#include "tracks/PatchSelectDialog.h"

#include "tracks/MidiTrackLabel.h"

#include <wx/button.h>
#include <wx/font.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/treectrl.h>

#include <algorithm>

namespace {

constexpr size_t shownNameLength = 12;

// GTK 3 draws a 75 x 25 button smaller than its label; the button gets at
// least the size its label needs.
wxSize buttonSize(wxButton* button)
{
    const wxSize best = button->GetBestSize();
    return wxSize(std::max(75, best.x), std::max(25, best.y));
}

} // namespace

const std::vector<PatchSelectDialog::Patch>& PatchSelectDialog::patches()
{
    static const std::vector<Patch> table = {
        {0, 0, "Acoustic Grand"},       {0, 1, "Bright Acoustic"},        {1, 16, "Drawbar Organ"},
        {1, 17, "Percussive Organ"},    {1, 18, "Rock Organ"},            {2, 32, "Acoustic Bass"},
        {2, 33, "Electric Bass (finger)"}, {2, 34, "Electric Bass (pick)"}, {3, 48, "String Ensemble 1"},
        {4, 27, "El. Clean Guitar"},    {4, 28, "El. Muted Guitar"},      {4, 29, "Overdriven Guitar"},
        {4, 30, "Distortion Guitar"},   {5, 104, "Sitar"},                {6, 56, "Trumpet"},
        {6, 61, "Brass Section"},       {6, 64, "Soprano Sax"},
    };
    return table;
}

const std::vector<const char*>& PatchSelectDialog::categories()
{
    static const std::vector<const char*> names = {"Piano", "Organ", "Bass", "Ensemble", "Guitar", "Ethnic", "Brass"};
    return names;
}

PatchSelectDialog::PatchSelectDialog(wxWindow* parent, MidiTrackLabel* owner, wxWindowID id, const wxString& title,
                                     const wxPoint& position, const wxSize& size, long style)
    : wxDialog(parent, id, title, position, size, style, "dialog")
    , panel(owner)
{
    createControls();
    fillTree();
}

void PatchSelectDialog::createControls()
{
    auto* dialogSizer = new wxBoxSizer(wxVERTICAL);
    SetSizer(dialogSizer);
    const wxFont font(8, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false, "Tahoma");

    tree = new wxTreeCtrl(this, ID_Tree, wxPoint(0, 0), wxSize(200, 250), wxTR_HAS_BUTTONS | wxTR_DEFAULT_STYLE,
                          wxDefaultValidator, "treeCtrl");
    tree->SetFont(font);
    dialogSizer->Add(tree, 1, wxALIGN_CENTER | wxBOTTOM, 5);

    auto* buttonRow = new wxBoxSizer(wxHORIZONTAL);
    dialogSizer->Add(buttonRow, 0, wxALIGN_CENTER | wxALL, 5);

    selectButton = new wxButton(this, ID_Select, "Select", wxPoint(5, 5), wxDefaultSize, 0, wxDefaultValidator,
                                "WxButton1");
    selectButton->SetFont(font);
    selectButton->SetMinSize(buttonSize(selectButton));
    selectButton->Enable(false);
    buttonRow->Add(selectButton, 0, wxALIGN_CENTER | wxALL, 5);

    cancelButton = new wxButton(this, ID_Cancel, "Cancel", wxPoint(90, 5), wxDefaultSize, 0, wxDefaultValidator,
                                "CancelButton");
    cancelButton->SetFont(font);
    cancelButton->SetMinSize(buttonSize(cancelButton));
    buttonRow->Add(cancelButton, 0, wxALIGN_CENTER | wxALL, 5);

    selectButton->Bind(wxEVT_BUTTON, &PatchSelectDialog::onSelect, this);
    cancelButton->Bind(wxEVT_BUTTON, &PatchSelectDialog::onCancel, this);
    tree->Bind(wxEVT_TREE_SEL_CHANGED, &PatchSelectDialog::onSelectionChanged, this);
    Bind(wxEVT_CLOSE_WINDOW, &PatchSelectDialog::onClose, this);

    SetTitle(_("MIDI patch select"));
    SetIcon(wxNullIcon);
    dialogSizer->Layout();
    GetSizer()->Fit(this);
    GetSizer()->SetSizeHints(this);
    Center();
}

void PatchSelectDialog::fillTree()
{
    const wxTreeItemId root = tree->AddRoot(_("General MIDI 1"));
    for (size_t category = 0; category < categories().size(); ++category) {
        const wxTreeItemId item = tree->AppendItem(root, wxGetTranslation(categories()[category]));
        for (const Patch& patch : patches())
            if (patch.category == static_cast<int>(category)) {
                const wxString name = wxGetTranslation(patch.name);
                tree->AppendItem(item, name, -1, -1, new PatchData(patch.program, name));
            }
    }
    const wxString drums = _("Drumset");
    tree->AppendItem(root, drums, -1, -1, new PatchData(MidiTrackLabel::patchDrumSet, drums));
    tree->Expand(root);
}

int PatchSelectDialog::choose(wxWindow* parent, MidiTrackLabel& panel)
{
    PatchSelectDialog dialog(parent, &panel);
    return dialog.ShowModal();
}

// The generic tree on GTK shows its root highlighted without a selection
// event, so the data is checked here too rather than trusted.
void PatchSelectDialog::onSelect(wxCommandEvent&)
{
    const wxTreeItemId item = tree->GetSelection();
    const auto* data = item.IsOk() ? dynamic_cast<PatchData*>(tree->GetItemData(item)) : nullptr;
    if (!data)
        return;
    if (panel)
        panel->setPatchName(data->name.Left(shownNameLength));
    EndModal(data->program);
}

void PatchSelectDialog::onCancel(wxCommandEvent&)
{
    EndModal(MidiTrackLabel::patchCancelled);
}

void PatchSelectDialog::onSelectionChanged(wxTreeEvent& event)
{
    const wxTreeItemId item = event.GetItem();
    selectButton->Enable(item.IsOk() && dynamic_cast<PatchData*>(tree->GetItemData(item)) != nullptr);
}

// The panel runs the dialog on its own stack: the close box ends the modal
// run as Cancel does instead of destroying the dialog under it.
void PatchSelectDialog::onClose(wxCloseEvent& event)
{
    if (IsModal())
        EndModal(MidiTrackLabel::patchCancelled);
    else
        event.Skip();
}
