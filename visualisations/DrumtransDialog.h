#pragma once
// The drum transcription dialog: one check box per drum of the preset table.
// "Create" puts one drum strip per checked drum under the notes of the MIDI
// track, narrows the track's note range to the checked drums and makes the
// track a drum track (channel 9, the patch "Drumset"). "Cancel" and the
// title bar's close box change nothing. It always ends with 0; the opener
// keeps it on its stack and destroys it after the modal run.
//
// GUI thread only.

#include <wx/dialog.h>

#include <vector>

class TrackView;
class wxButton;
class wxCheckBox;
class wxCloseEvent;
class wxCommandEvent;

class DrumtransDialog : public wxDialog {
public:
    enum { ID_Create = 1009, ID_Cancel = 1010 };

    // track: the MIDI track that receives the strips (a DrumTrackHost); not
    // owned. The title given is replaced by "Drum transcription".
    DrumtransDialog(wxWindow* parent, wxWindowID id, TrackView* track, const wxString& title,
                    const wxPoint& position = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                    long style = wxCAPTION | wxCLOSE_BOX | wxDIALOG_NO_PARENT);

    // The drum-transcription command's last step: the dialog for track
    // (a MIDI track), modal over parent, destroyed when it returns.
    static void run(wxWindow* parent, TrackView* track);

    // Box i belongs to preset row i + 1.
    const std::vector<wxCheckBox*>& getCheckBoxes() const { return checkBoxes; }
    wxButton* getCreateButton() const { return createButton; }
    wxButton* getCancelButton() const { return cancelButton; }

    void onCreate(wxCommandEvent& event);
    void onCancel(wxCommandEvent& event);
    void onClose(wxCloseEvent& event);

    // What "Create" does, without ending the dialog.
    void createStrips();

private:
    void createControls();
    void finish();

    wxButton* cancelButton = nullptr;
    wxButton* createButton = nullptr;
    std::vector<wxCheckBox*> checkBoxes;
    TrackView* track;
};
