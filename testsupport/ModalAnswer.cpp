/*
 * Registers as a modal hook from construction to destruction and sees each dialog as its modal run
 * starts. Enter records the dialog's message or title and asks the handler for a result, giving
 * cancel when there is no handler. It keeps that result unless it is KeepRunning. Exit records the
 * return code of runs that were let go.
 */
#include "testsupport/ModalAnswer.h"

#include <wx/filedlg.h>
#include <wx/msgdlg.h>

namespace guitest {

ModalAnswer::ModalAnswer(Handler handler) : handler_(std::move(handler))
{
    Register();
}

ModalAnswer::~ModalAnswer()
{
    Unregister();
}

int ModalAnswer::Enter(wxDialog* dialog)
{
    wxString text = dialog->GetTitle();
    if (auto* box = dynamic_cast<wxMessageDialog*>(dialog))
        text = box->GetMessage();
    else if (auto* files = dynamic_cast<wxFileDialog*>(dialog))
        text = files->GetMessage();
    seen_.push_back(std::string(text.utf8_str()));
    const int answer = handler_ ? handler_(dialog) : wxID_CANCEL;
    if (answer != KeepRunning)
        results_.push_back(answer);
    return answer;
}

void ModalAnswer::Exit(wxDialog* dialog)
{
    // Only runs that were let go record their result here.
    if (static_cast<int>(results_.size()) < count())
        results_.push_back(dialog->GetReturnCode());
}

void closeByTitleBar(wxDialog* dialog)
{
    // The close request is deferred so it arrives once the modal loop is running and can end it.
    dialog->CallAfter([dialog] { dialog->Close(); });
}

int chooseFile(wxDialog* dialog, const wxString& path)
{
    if (auto* files = dynamic_cast<wxFileDialog*>(dialog)) {
        files->SetPath(path);
        return wxID_OK;
    }
    return wxID_CANCEL;
}

} // namespace guitest
