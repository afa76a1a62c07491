#include "tracks/TrackLabel.h"

#include "tracks/PanelLayout.h"
#include "tracks/Track.h"
#include "visualisations/ViewShell.h"

#include <wx/intl.h>
#include <wx/log.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/window.h>

#include <algorithm>

namespace {

// The window behind a panel's controls: background, as the main window
// around it was, so a click on it takes no focus from where the keys go.
class PanelWindow : public wxWindow {
public:
    bool AcceptsFocus() const override { return false; }
};

wxWindow* mainWindow()
{
    if (ViewShell* shell = ViewShell::get())
        return shell->getParentWindow();
    return wxWindow::FindWindowById(1);
}

void adoptWindow(wxWindow* child, wxWindow* panel)
{
    // Controls inside a static box stay the box's children.
    wxWindow* parent = child->GetParent();
    if (parent != panel && !dynamic_cast<wxStaticBox*>(parent))
        child->Reparent(panel);
}

void adoptSizer(wxSizer* sizer, wxWindow* panel)
{
    if (auto* boxed = dynamic_cast<wxStaticBoxSizer*>(sizer))
        adoptWindow(boxed->GetStaticBox(), panel);
    for (wxSizerItem* item : sizer->GetChildren()) {
        if (wxWindow* child = item->GetWindow())
            adoptWindow(child, panel);
        else if (wxSizer* inner = item->GetSizer())
            adoptSizer(inner, panel);
    }
}

} // namespace

TrackLabel::TrackLabel() : sizer(new wxBoxSizer(wxVERTICAL))
{
    wxWindow* parent = mainWindow();
    if (!parent)
        return;
    auto* panel = new PanelWindow;
    // The main window shows it with its row.
    panel->Hide();
    panel->Create(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, "panel");
    // The sizer stays the panel's: the window only lays it out.
    panel->SetSizer(sizer, false);
    window = panel;
}

TrackLabel::~TrackLabel()
{
    if (holderTrack && holderTrack->getLabel() == this)
        holderTrack->setLabel(nullptr);
    destroyControls();
    if (window) {
        window->SetSizer(nullptr, false);
        window->Destroy();
    }
    delete sizer;
}

wxWindow* TrackLabel::controlParent() const
{
    return window ? window.get() : mainWindow();
}

void TrackLabel::adoptControls(wxSizer* group)
{
    if (window && group)
        adoptSizer(group, window);
}

void TrackLabel::addControl(wxSizer* group)
{
    sizer->Add(group, 0, wxEXPAND, 0);
    groups.push_back(group);
    lastShownHeights.push_back(group->GetMinSize().GetHeight());
    sizer->Layout();
}

void TrackLabel::removeControl(wxSizer* group)
{
    auto found = std::find(groups.begin(), groups.end(), group);
    if (found != groups.end()) {
        lastShownHeights.erase(lastShownHeights.begin() + (found - groups.begin()));
        groups.erase(found);
    }
    sizer->Detach(group);
    sizer->Layout();
}

bool TrackLabel::holdsControl(const wxSizer* group) const
{
    return std::find(groups.begin(), groups.end(), group) != groups.end();
}

void TrackLabel::fitToHeight(int height)
{
    // A hidden group reports no minimum height (the sizers skip hidden
    // windows), so it counts with the height it had when last shown; else a
    // second layout at the same height would show it again.
    std::vector<int> minimumHeights;
    for (size_t i = 0; i < groups.size(); ++i) {
        if (sizer->IsShown(groups[i]))
            lastShownHeights[i] = groups[i]->GetMinSize().GetHeight();
        minimumHeights.push_back(lastShownHeights[i]);
    }
    std::vector<bool> shown = fitGroupsToHeight(minimumHeights, height);
    for (size_t i = 0; i < groups.size(); ++i)
        sizer->Show(groups[i], shown[i], true);
    layOutAtHeight(height);
}

void TrackLabel::layOutAtHeight(int height)
{
    const wxSize size = sizer->GetSize();
    sizer->SetDimension(sizer->GetPosition(), wxSize(size.x, std::max(height, sizer->GetMinSize().y)));
}

int TrackLabel::neededHeight() const
{
    int height = 0;
    for (size_t i = 0; i < groups.size(); ++i)
        height += sizer->IsShown(groups[i]) ? groups[i]->GetMinSize().GetHeight() : lastShownHeights[i];
    return height;
}

void TrackLabel::serialize(std::ostream&) const
{
    wxLogError(_("TrackLabel::serialize called. Shouldn't have happened."));
}

void TrackLabel::serialize(std::istream&) {}

void TrackLabel::destroyControls()
{
    sizer->Clear(true);
    groups.clear();
    lastShownHeights.clear();
}

void TrackLabel::discardAfterFailedLoad()
{
    delete this;
}
