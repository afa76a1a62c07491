#include "visualisations/PanelGroup.h"

#include "visualisations/TrackView.h"
#include "visualisations/ViewShell.h"

#include <wx/sizer.h>
#include <wx/statbox.h>

PanelGroup::PanelGroup(wxWindow* parentWindow, const wxString& title) : parent(parentWindow)
{
    if (parent)
        sizer = new wxStaticBoxSizer(wxVERTICAL, parent, title);
}

PanelGroup::~PanelGroup()
{
    // A destroyed window leaves the sizer holding it, so the group never
    // points at a control that is gone.
    for (wxWeakRef<wxWindow>& control : controls)
        if (control)
            control->Destroy();
    if (!sizer)
        return;
    if (!placedOn) {
        delete sizer; // and with it the static box
        return;
    }
    if (placedWindow)
        placedOn->removePanelControl(sizer);
    // Otherwise the panel the group was placed in frees it (or has already).
}

wxWindow* PanelGroup::mainWindow()
{
    if (ViewShell* shell = ViewShell::get())
        if (wxWindow* window = shell->getParentWindow())
            return window;
    return wxWindow::FindWindowById(1);
}

void PanelGroup::place(TrackView* track)
{
    if (!sizer || !track || placedOn)
        return;
    if (!track->addPanelControl(sizer))
        return;
    placedOn = track;
    placedWindow = track->getWindow();
}
