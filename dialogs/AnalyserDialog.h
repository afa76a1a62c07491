#pragma once
// Asks which analysers to run on an audio track. Modal result: a bit mask,
// meter 1, bass line 2, chord 4, melody 8; 0 after Cancel or when closed by
// the title bar.

#include <wx/dialog.h>

class wxButton;
class wxCheckBox;
class wxStaticText;

class AnalyserDialog : public wxDialog {
public:
    enum { MeterAnalysis = 1, BassLine = 2, Chords = 4, Melody = 8 };
    enum {
        ID_Dialog = 99,
        ID_InfoText = 1003,
        ID_Meter = 1004,
        ID_Chord = 1005,
        ID_Bass = 1006,
        ID_Melody = 1007,
        ID_Ok = 1009,
        ID_Cancel = 1010
    };

    explicit AnalyserDialog(wxWindow* parent);

    // The mask the ticked boxes give.
    int getMask() const;

    wxCheckBox* getMeterBox() const { return meterBox; }
    wxCheckBox* getChordBox() const { return chordBox; }
    wxCheckBox* getBassBox() const { return bassBox; }
    wxCheckBox* getMelodyBox() const { return melodyBox; }

private:
    void createControls();
    void finish(int result);
    void onOk(wxCommandEvent& event);
    void onCancel(wxCommandEvent& event);
    void onClose(wxCloseEvent& event);

    wxStaticText* infoText = nullptr;
    wxCheckBox* meterBox = nullptr;
    wxCheckBox* chordBox = nullptr;
    wxCheckBox* bassBox = nullptr;
    wxCheckBox* melodyBox = nullptr;
    wxButton* okButton = nullptr;
    wxButton* cancelButton = nullptr;

    wxDECLARE_EVENT_TABLE();
};
