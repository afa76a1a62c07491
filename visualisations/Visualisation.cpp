#include "visualisations/Visualisation.h"

#include "visualisations/TrackView.h"

#include <wx/intl.h>
#include <wx/menu.h>

Visualisation::Visualisation(TrackView* owner, const wxString& visName) : track(owner), name(visName) {}

Visualisation::~Visualisation()
{
    // The entry would otherwise stay in the track's menu, leading nowhere.
    detachMenu();
}

void Visualisation::onChar(wxKeyEvent&) {}

void Visualisation::onMouse(MouseInfo&) {}

void Visualisation::attachMenu(TrackView*, wxMenu* contextMenu)
{
    appendSubmenu(contextMenu, new wxMenu, "Some visualisation (error)");
}

void Visualisation::serialize(std::ostream&) const {}

void Visualisation::serialize(std::istream&) {}

void Visualisation::appendSubmenu(wxMenu* contextMenu, wxMenu* submenu, const wxString& title)
{
    // A visualisation sits in one context menu, once.
    if (menuItem)
        return;
    attachedTo = contextMenu;
    menuItem = contextMenu->Append(wxID_ANY, wxGetTranslation(title), submenu, wxEmptyString);
}

void Visualisation::detachMenu()
{
    if (!menuItem)
        return;
    attachedTo->Destroy(menuItem);
    menuItem = nullptr;
    attachedTo = nullptr;
    onSubmenuDestroyed();
}

void Visualisation::discardAfterFailedLoad()
{
    if (holder)
        holder->releaseVisualisation(this);
    delete this;
}
