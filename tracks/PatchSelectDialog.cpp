/*
 * Implements the patch chooser dialog and the short instrument names the MIDI panel shows. A tree
 * lists the categories, each with its patches, plus a drum-set entry under the root. Only patch
 * and drum entries carry PatchData, so only they enable Select. The modal run ends with the chosen
 * program, patchDrumSet, or patchCancelled on Cancel or the close box, and choose returns that
 * value. shownName gives the panel's text for any channel and program, whether or not they came
 * from this dialog.
 */
#include "tracks/PatchSelectDialog.h"

#include "tracks/MidiTrackLabel.h"

#include <wx/button.h>
#include <wx/font.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/treectrl.h>

#include <algorithm>

namespace {

// Names are cut to this many characters for the panel, both in shownName and in onSelect.
constexpr size_t shownNameLength = 12;
// Index 9 of 0..15, the channel shown as 10.
constexpr int drumChannel = 9;

// The General MIDI Level 1 instrument names, by program number (the GM
// instrument number minus one): the names of programs the chooser does not
// list, which a loaded or imported track may hold.
const char* const generalMidiNames[128] = {
    "Acoustic Grand Piano", "Bright Acoustic Piano", "Electric Grand Piano", "Honky-tonk Piano",
    "Electric Piano 1", "Electric Piano 2", "Harpsichord", "Clavi",
    "Celesta", "Glockenspiel", "Music Box", "Vibraphone",
    "Marimba", "Xylophone", "Tubular Bells", "Dulcimer",
    "Drawbar Organ", "Percussive Organ", "Rock Organ", "Church Organ",
    "Reed Organ", "Accordion", "Harmonica", "Tango Accordion",
    "Acoustic Guitar (nylon)", "Acoustic Guitar (steel)", "Electric Guitar (jazz)", "Electric Guitar (clean)",
    "Electric Guitar (muted)", "Overdriven Guitar", "Distortion Guitar", "Guitar harmonics",
    "Acoustic Bass", "Electric Bass (finger)", "Electric Bass (pick)", "Fretless Bass",
    "Slap Bass 1", "Slap Bass 2", "Synth Bass 1", "Synth Bass 2",
    "Violin", "Viola", "Cello", "Contrabass",
    "Tremolo Strings", "Pizzicato Strings", "Orchestral Harp", "Timpani",
    "String Ensemble 1", "String Ensemble 2", "SynthStrings 1", "SynthStrings 2",
    "Choir Aahs", "Voice Oohs", "Synth Voice", "Orchestra Hit",
    "Trumpet", "Trombone", "Tuba", "Muted Trumpet",
    "French Horn", "Brass Section", "SynthBrass 1", "SynthBrass 2",
    "Soprano Sax", "Alto Sax", "Tenor Sax", "Baritone Sax",
    "Oboe", "English Horn", "Bassoon", "Clarinet",
    "Piccolo", "Flute", "Recorder", "Pan Flute",
    "Blown Bottle", "Shakuhachi", "Whistle", "Ocarina",
    "Lead 1 (square)", "Lead 2 (sawtooth)", "Lead 3 (calliope)", "Lead 4 (chiff)",
    "Lead 5 (charang)", "Lead 6 (voice)", "Lead 7 (fifths)", "Lead 8 (bass + lead)",
    "Pad 1 (new age)", "Pad 2 (warm)", "Pad 3 (polysynth)", "Pad 4 (choir)",
    "Pad 5 (bowed)", "Pad 6 (metallic)", "Pad 7 (halo)", "Pad 8 (sweep)",
    "FX 1 (rain)", "FX 2 (soundtrack)", "FX 3 (crystal)", "FX 4 (atmosphere)",
    "FX 5 (brightness)", "FX 6 (goblins)", "FX 7 (echoes)", "FX 8 (sci-fi)",
    "Sitar", "Banjo", "Shamisen", "Koto",
    "Kalimba", "Bag pipe", "Fiddle", "Shanai",
    "Tinkle Bell", "Agogo", "Steel Drums", "Woodblock",
    "Taiko Drum", "Melodic Tom", "Synth Drum", "Reverse Cymbal",
    "Guitar Fret Noise", "Breath Noise", "Seashore", "Bird Tweet",
    "Telephone Ring", "Helicopter", "Applause", "Gunshot",
};

// GTK 3 draws a 75 x 25 button smaller than its label; the button gets at
// least the size its label needs.
wxSize buttonSize(wxButton* button)
{
    const wxSize best = button->GetBestSize();
    // Example: a best size of 60 x 30 gives 75 x 30.
    return wxSize(std::max(75, best.x), std::max(25, best.y));
}

} // namespace

const std::vector<PatchSelectDialog::Patch>& PatchSelectDialog::patches()
{
    // Each entry holds a category index into categories(), a program number and a name. fillTree
    // files a patch under the category with its index, so 4 puts the guitars under "Guitar".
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

wxString PatchSelectDialog::shownName(int channel, int program)
{
    // The drum channel takes precedence over any program, matching the drum entry, which sets no
    // program.
    if (channel == drumChannel)
        return _("Drumset");
    if (program < 0 || program > 127)
        return _("Not selected");
    // The chooser's own names are looked up first, so a patch reads the same whether just chosen
    // or loaded; the full table covers the rest. Example: program 27 gives "El. Clean Guitar", cut
    // to "El. Clean Gu".
    for (const Patch& patch : patches())
        if (patch.program == program)
            return wxGetTranslation(patch.name).Left(shownNameLength);
    return wxGetTranslation(generalMidiNames[program]).Left(shownNameLength);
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
    // Select starts disabled until a selection event reports an entry with patch data.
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
    // Root and category items get no item data, which is how the selection handlers tell them
    // apart from patches.
    const wxTreeItemId root = tree->AddRoot(_("General MIDI 1"));
    for (size_t category = 0; category < categories().size(); ++category) {
        const wxTreeItemId item = tree->AppendItem(root, wxGetTranslation(categories()[category]));
        for (const Patch& patch : patches())
            if (patch.category == static_cast<int>(category)) {
                const wxString name = wxGetTranslation(patch.name);
                // The tree control owns the PatchData and deletes it with the item.
                tree->AppendItem(item, name, -1, -1, new PatchData(patch.program, name));
            }
    }
    const wxString drums = _("Drumset");
    // The drum entry carries patchDrumSet in place of a program, for applyPatchChoice to
    // recognise.
    tree->AppendItem(root, drums, -1, -1, new PatchData(MidiTrackLabel::patchDrumSet, drums));
    tree->Expand(root);
}

int PatchSelectDialog::choose(wxWindow* parent, MidiTrackLabel& panel)
{
    PatchSelectDialog dialog(parent, &panel);
    // ShowModal returns whatever EndModal was given: a program, patchDrumSet or patchCancelled.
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
    // Selecting the root or a category disables Select again.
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
