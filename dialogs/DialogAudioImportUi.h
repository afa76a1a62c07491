#pragma once
// The audio import's questions and progress shown with the program's dialogs:
// ImportAudioDialog for separate tracks or a mono mix, a message box for a
// refused sample rate and ProcessDialog for the progress of reading.
//
// The main window makes one and installs it for the model while it lives:
//     importUi = std::make_unique<DialogAudioImportUi>(this);
//     AudioImportUi::install(importUi.get());
// and installs nullptr before destroying it.

#include "model/AudioImportUi.h"

#include <wx/window.h>

class ProcessDialog;

class DialogAudioImportUi : public AudioImportUi {
public:
    // parent: the dialogs' parent; null for the window with id 1.
    explicit DialogAudioImportUi(wxWindow* parent = nullptr);
    ~DialogAudioImportUi() override;

    bool askMonoMix(int channels) override;
    void rateRefused(const std::string& message) override;
    void progressBegin(const std::string& title, int range) override;
    void progressStep(int value) override;
    void progressEnd() override;

    ProcessDialog* getProgressDialog() const { return progress; }

private:
    wxWindow* parentWindow() const;
    // Paints the progress dialog now; the import does not return to the
    // event loop until it has finished.
    void showProgress();

    wxWindow* parent;
    ProcessDialog* progress = nullptr;
};
