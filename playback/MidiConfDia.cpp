#include "playback/MidiConfDia.h"

#include "playback/MidiPort.h"

#include <wx/button.h>
#include <wx/listbox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

MidiConfDia::MidiConfDia(wxWindow* parent, const wxArrayString& portNames, int id, const wxString& /*title*/,
                         const wxPoint& position, const wxSize& size, long style)
    : wxDialog(parent, id, "MIDI output device selection", position, size, style, "dialog")
{
    // Tahoma 8 pt, with the toolkit's sans serif behind it where that face
    // is missing.
    const wxFont font(8, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false, "Tahoma");
    cancelButton = new wxButton(this, ID_Cancel, "Cancel", wxDefaultPosition, wxSize(85, 30), 0,
                                wxDefaultValidator, "cancelButton_");
    okButton = new wxButton(this, ID_Ok, "OK", wxDefaultPosition, wxSize(85, 30), 0, wxDefaultValidator, "okButton_");
    listBox = new wxListBox(this, ID_ListBox, wxDefaultPosition, wxSize(275, 156), portNames, wxLB_SINGLE,
                            wxDefaultValidator, "listBox");
    for (wxWindow* control : {static_cast<wxWindow*>(cancelButton), static_cast<wxWindow*>(okButton),
                              static_cast<wxWindow*>(listBox)})
        control->SetFont(font);
    // An empty list alone tells the user nothing: on JACK there are no ports
    // until a synthesizer or another MIDI input runs.
    if (portNames.empty()) {
        noPortNote = new wxStaticText(this, wxID_ANY, MidiPort::noPortNote, wxDefaultPosition, wxDefaultSize, 0,
                                      "noPortNote");
        noPortNote->SetFont(font);
        noPortNote->Wrap(listBox->GetSize().GetWidth());
    }

    // Fixed pixel positions clip GTK's larger controls: a sizer keeps the
    // same arrangement (the list above, OK left of Cancel).
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(okButton, 0, wxALL, 8);
    buttons->Add(cancelButton, 0, wxALL, 8);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(listBox, 1, wxEXPAND | wxALL, 8);
    if (noPortNote)
        column->Add(noPortNote, 0, wxLEFT | wxRIGHT, 8);
    column->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL);
    SetSizerAndFit(column);
    Centre(wxBOTH);

    okButton->Bind(wxEVT_BUTTON, &MidiConfDia::onOk, this);
    cancelButton->Bind(wxEVT_BUTTON, &MidiConfDia::onCancel, this);
    Bind(wxEVT_CLOSE_WINDOW, &MidiConfDia::onClose, this);
}

void MidiConfDia::onOk(wxCommandEvent&)
{
    EndModal(listBox->GetSelection());   // wxNOT_FOUND is -1
}

void MidiConfDia::onCancel(wxCommandEvent&)
{
    EndModal(-1);
}

// The close box answers as Cancel does; the opener destroys the dialog once
// its modal run has ended.
void MidiConfDia::onClose(wxCloseEvent&)
{
    if (IsModal())
        EndModal(-1);
    else
        Hide();
}
