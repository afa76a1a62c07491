#include "dialogs/ProcessDialog.h"

#include <wx/button.h>
#include <wx/gauge.h>
#include <wx/icon.h>
#include <wx/intl.h>

#include <algorithm>

ProcessDialog::ProcessDialog(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& position,
                             const wxSize& size, long style)
    : wxDialog(parent, id, title, position, size, style, "dialog")
{
    aborted = false;
    createControls();
}

void ProcessDialog::createControls()
{
    SetTitle("Working");
    SetIcon(wxNullIcon);
    SetSize(8, 8, 267, 75);
    Centre(wxBOTH);

    cancelButton_ = new wxButton(this, ID_Cancel, "Cancel", wxPoint(84, 25), wxSize(85, 21), 0, wxDefaultValidator,
                                 "cancelbutton");
    gauge_ = new wxGauge(this, ID_Gauge, 100, wxPoint(10, 3), wxSize(233, 14), wxGA_HORIZONTAL, wxDefaultValidator,
                         "WxGauge1");
    gauge_->SetRange(100);
    gauge_->SetValue(0);

    // The button keeps its place; on GTK it needs more height than 21 pixels.
    const wxSize best = cancelButton_->GetBestSize();
    cancelButton_->SetSize(std::max(85, best.x), std::max(21, best.y));
    const wxRect button = cancelButton_->GetRect();
    const wxSize client = GetClientSize();
    SetClientSize(std::max(client.x, 253), std::max(client.y, button.GetBottom() + 5));

    Bind(wxEVT_CLOSE_WINDOW, &ProcessDialog::onClose, this);
}

void ProcessDialog::setMessage(const wxString& text, int range)
{
    SetTitle(text);
    // A file shorter than one block has range 0, which a gauge cannot show.
    gauge_->SetRange(std::max(range, 1));
}

void ProcessDialog::setProgress(int value)
{
    // The last, partial block can count one past the range.
    gauge_->SetValue(std::clamp(value, 0, gauge_->GetRange()));
}

void ProcessDialog::onCancel()
{
    SetTitle(_("Aborting..."));
    aborted = true;
}

// The owner destroys the dialog when its work ends; a close request only hides it.
void ProcessDialog::onClose(wxCloseEvent&)
{
    Hide();
}
