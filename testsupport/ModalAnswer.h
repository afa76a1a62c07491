#pragma once
// Answers the modal dialogs a test provokes, so no test ever waits on one.
//
// While a ModalAnswer lives, every dialog that starts a modal run (including
// message boxes and file dialogs) is handed to its handler first. The handler
// returns the result the modal run gives back without showing the dialog, or
// KeepRunning to let the modal run start (after arranging its own ending,
// for instance with closeByTitleBar).

#include <wx/dialog.h>
#include <wx/modalhook.h>

#include <functional>
#include <string>
#include <vector>

namespace guitest {

class ModalAnswer : public wxModalDialogHook {
public:
    static constexpr int KeepRunning = wxID_NONE;
    using Handler = std::function<int(wxDialog*)>;

    explicit ModalAnswer(Handler handler);
    ~ModalAnswer() override;

    // Titles (or messages, for message boxes) of the dialogs seen, in order.
    const std::vector<std::string>& seen() const { return seen_; }
    int count() const { return static_cast<int>(seen_.size()); }
    // The result each modal run gave back, in order.
    const std::vector<int>& results() const { return results_; }

protected:
    int Enter(wxDialog* dialog) override;
    void Exit(wxDialog* dialog) override;

private:
    Handler handler_;
    std::vector<std::string> seen_;
    std::vector<int> results_;
};

// Closes the dialog the way its title bar's close box does (a close request
// the dialog may handle), as soon as its modal run has started.
void closeByTitleBar(wxDialog* dialog);

// For a file dialog: sets the chosen path, and gives OK.
int chooseFile(wxDialog* dialog, const wxString& path);

} // namespace guitest
