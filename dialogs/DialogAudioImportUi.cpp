/*
 * Shows the audio import's questions and progress in wx dialogs. progressBegin opens one
 * ProcessDialog, progressStep updates it, and progressEnd or the destructor destroys it.
 */
#include "dialogs/DialogAudioImportUi.h"

#include "dialogs/ImportAudioDialog.h"
#include "dialogs/ProcessDialog.h"
#include "model/ModelStrings.h"

#include <wx/app.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>

DialogAudioImportUi::DialogAudioImportUi(wxWindow* parent)
    : parent(parent)
{
}

DialogAudioImportUi::~DialogAudioImportUi()
{
    progressEnd();
}

wxWindow* DialogAudioImportUi::parentWindow() const
{
    // Without a given parent, the dialogs hang from the window with id 1, or from none if no such
    // window is found.
    return parent ? parent : wxWindow::FindWindowById(1);
}

bool DialogAudioImportUi::askMonoMix(int /*channels*/)
{
    ImportAudioDialog dialog(parentWindow(), ImportAudioDialog::ID_Dialog, "Import Audio", wxDefaultPosition,
                             wxDefaultSize, wxCAPTION | wxDIALOG_NO_PARENT);
    // Only the Mono mix button answers yes; a close by the title bar gives SeparateTracks.
    return dialog.ShowModal() == ImportAudioDialog::MonoMix;
}

void DialogAudioImportUi::rateRefused(const std::string& message)
{
    wxMessageBox(toWxString(message), "Message", wxOK | wxCENTRE, parentWindow());
}

void DialogAudioImportUi::progressBegin(const std::string& title, int range)
{
    // A new begin first closes any dialog still open, so only one exists at a time.
    progressEnd();
    progress = new ProcessDialog(parentWindow(), ProcessDialog::ID_Dialog, "Working", wxDefaultPosition,
                                 wxDefaultSize, wxCAPTION | wxMINIMIZE_BOX);
    progress->setMessage(toWxString(title), range);
    progress->Show();
    showProgress();
}

void DialogAudioImportUi::progressStep(int value)
{
    // Steps that arrive without a begin are ignored.
    if (!progress)
        return;
    progress->setProgress(value);
    showProgress();
}

void DialogAudioImportUi::progressEnd()
{
    if (!progress)
        return;
    progress->Destroy();
    progress = nullptr;
}

void DialogAudioImportUi::showProgress()
{
    progress->Update();
    // GTK paints only from its event loop. The yield keeps every other window
    // disabled, so the user cannot start anything while the import runs.
    if (wxTheApp)
        wxSafeYield(progress, true);
}
