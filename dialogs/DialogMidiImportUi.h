#pragma once
// The MIDI import's track choice shown with MidiImportDialog.
//
// The main window makes one and installs it for the model while it lives:
//     midiImportUi = std::make_unique<DialogMidiImportUi>(this);
//     MidiImportUi::install(midiImportUi.get());
// and installs nullptr before destroying it.

#include "model/MidiImportUi.h"

#include <wx/window.h>

class DialogMidiImportUi : public MidiImportUi {
public:
    // parent: the dialog's parent; null for the window with id 1.
    explicit DialogMidiImportUi(wxWindow* parent = nullptr);

    bool chooseTracks(const std::string& path, const std::vector<std::string>& names, const std::string& notice,
                      std::vector<int>& chosen) override;

private:
    wxWindow* parent;
};
