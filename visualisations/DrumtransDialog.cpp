/*
 * Offers one check box per drum preset, rows 1 to 14, in a modal dialog. On Create it asks the
 * track's DrumTrackHost to insert one drum strip per checked drum, narrow the note range to them
 * and become a drum track. Create, Cancel and the close box all end through finish, which ends the
 * modal run or hides the dialog but never destroys it. run keeps the dialog on its stack, so it is
 * destroyed when run returns.
 */
#include "visualisations/DrumtransDialog.h"

#include "visualisations/DrumPresets.h"
#include "visualisations/DrumTrackHost.h"
#include "visualisations/Drumtrans.h"
#include "visualisations/TrackView.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/sizer.h>

#include <algorithm>

DrumtransDialog::DrumtransDialog(wxWindow* parent, wxWindowID id, TrackView* midiTrack, const wxString& title,
                                 const wxPoint& position, const wxSize& size, long style)
    : wxDialog(parent, id, title, position, size, style, "dialog"), track(midiTrack)
{
    createControls();
    Bind(wxEVT_CLOSE_WINDOW, &DrumtransDialog::onClose, this);
}

void DrumtransDialog::run(wxWindow* parent, TrackView* track)
{
    DrumtransDialog dialog(parent, 99, track, "Drum transcription", wxDefaultPosition, wxDefaultSize,
                           wxCAPTION | wxCLOSE_BOX | wxDIALOG_NO_PARENT);
    // ShowModal blocks until finish calls EndModal.
    dialog.ShowModal();
}

void DrumtransDialog::createControls()
{
    wxBoxSizer* dialogSizer = new wxBoxSizer(wxHORIZONTAL);
    SetSizer(dialogSizer);
    SetAutoLayout(true);
    wxBoxSizer* innerRow = new wxBoxSizer(wxHORIZONTAL);
    // wxWidgets 3.2 refuses centring together with expanding in a box sizer.
    dialogSizer->Add(innerRow, 1, wxEXPAND | wxALL, 5);
    wxBoxSizer* checkColumn = new wxBoxSizer(wxVERTICAL);
    innerRow->Add(checkColumn, 1, wxEXPAND | wxALL, 5);
    wxBoxSizer* buttonColumn = new wxBoxSizer(wxVERTICAL);
    innerRow->Add(buttonColumn, 0, wxALIGN_CENTER | wxALL, 5);

    const wxFont font(wxFontInfo(8).Family(wxFONTFAMILY_SWISS).FaceName("Tahoma"));
    createButton = new wxButton(this, ID_Create, "Create", wxPoint(5, 5), wxSize(75, 25), 0, wxDefaultValidator,
                                "createButton_");
    createButton->SetFont(font);
    buttonColumn->Add(createButton, 0, wxALIGN_CENTER | wxALL, 5);
    cancelButton = new wxButton(this, ID_Cancel, "Cancel", wxPoint(5, 40), wxSize(75, 25), 0, wxDefaultValidator,
                                "cancelButton_");
    cancelButton->SetFont(font);
    buttonColumn->Add(cancelButton, 0, wxALIGN_CENTER | wxALL, 5);
    createButton->Bind(wxEVT_BUTTON, &DrumtransDialog::onCreate, this);
    cancelButton->Bind(wxEVT_BUTTON, &DrumtransDialog::onCancel, this);

    SetTitle("Drum transcription");
    // Starting at row 1 skips No preset, and stopping at drumPresetCount leaves out End, so box i
    // belongs to row i + 1. Every box shares id 1, so only its position in checkBoxes tells the
    // boxes apart.
    for (int row = 1; row < drumPresetCount(); ++row) {
        wxCheckBox* box = new wxCheckBox(this, 1, wxString::FromUTF8(drumPresets()[row].name), wxDefaultPosition,
                                         wxDefaultSize, 0, wxDefaultValidator, "check");
        checkBoxes.push_back(box);
        checkColumn->Add(box, 0, 0, 0);
    }
    // Fits the dialog to the check column and the buttons, and sets that size as the minimum.
    dialogSizer->Layout();
    dialogSizer->Fit(this);
    dialogSizer->SetSizeHints(this);
    Centre(wxBOTH);
}

void DrumtransDialog::createStrips()
{
    DrumTrackHost* host = dynamic_cast<DrumTrackHost*>(track);
    // A track that is not a DrumTrackHost gets no strips and is not made a drum track.
    if (!host) {
        wxLogError(_("Drum strips need a MIDI track."));
        return;
    }
    // The bounds start inverted so the first checked key sets both ends. Checking Ac. Bass Drum
    // (35) and Open Hi-Hat (46), for example, gives the range 35..46.
    int lowest = 127;
    int highest = 0;
    bool any = false;
    for (size_t box = 0; box < checkBoxes.size(); ++box) {
        if (!checkBoxes[box]->GetValue())
            continue;
        const int key = drumPresets()[box + 1].key;
        // Under the notes of its row, not over them: before the note editor,
        // after any salience image.
        host->insertDrumStrip(new Drumtrans(track, key));
        lowest = std::min(lowest, key);
        highest = std::max(highest, key);
        any = true;
    }
    // With nothing checked the note range is left alone, but the track still becomes a drum track.
    if (any)
        host->showNoteRange(lowest, highest);
    host->makeDrumTrack();
}

void DrumtransDialog::finish()
{
    // Never destroys itself: the opener owns the dialog.
    if (IsModal())
        EndModal(0);
    else {
        // Outside a modal run there is nothing to end, so the return code is set to 0 and the
        // dialog is only hidden.
        SetReturnCode(0);
        Hide();
    }
}

void DrumtransDialog::onCreate(wxCommandEvent&)
{
    createStrips();
    finish();
}

void DrumtransDialog::onCancel(wxCommandEvent&)
{
    finish();
}

// Closing by the title bar chooses nothing, like Cancel.
void DrumtransDialog::onClose(wxCloseEvent&)
{
    // The event is handled here without Skip, so finish alone decides how the dialog ends.
    finish();
}
