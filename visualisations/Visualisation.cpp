/*
 * Holds the base every visualisation shares: its track pointers, the single context-menu entry it
 * may own, and the checks a project load makes on its track reference. appendSubmenu records the
 * entry, and detachMenu removes it; the destructor also calls detachMenu, so a deleted
 * visualisation leaves no entry behind.
 */
#include "visualisations/Visualisation.h"

#include "model/Serialize.h"
#include "visualisations/TrackView.h"

#include <wx/intl.h>
#include <wx/menu.h>

#include <string>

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

namespace {

const char* trackText(std::optional<TrackKind> kind)
{
    if (!kind)
        return "a track";
    switch (*kind) {
    case TrackKind::Audio: return "an audio track";
    case TrackKind::Midi: return "a MIDI track";
    case TrackKind::Ruler: return "a ruler track";
    }
    return "a track";
}

} // namespace

TrackView* Visualisation::readOwnTrack(std::istream& in, const char* what, std::optional<TrackKind> kind)
{
    auto* view = dynamic_cast<TrackView*>(Serialize::readRef(in));
    // The checks run in order: first a track view of the given kind, then the holder itself.
    // Either failure reports the damage and gives null.
    if (!view || (kind && view->kind() != *kind)) {
        Serialize::reportDamage(std::string(what) + " that is not on " + trackText(kind));
        return nullptr;
    }
    if (view != holder) {
        Serialize::reportDamage(std::string(what) + " on a track whose list does not hold it");
        return nullptr;
    }
    return view;
}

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
    // The pointers are cleared before onSubmenuDestroyed runs, so the hook sees the entry gone and
    // a later detachMenu does nothing.
    menuItem = nullptr;
    attachedTo = nullptr;
    onSubmenuDestroyed();
}

void Visualisation::discardAfterFailedLoad()
{
    if (holder)
        holder->releaseVisualisation(this);
    // Nothing may touch the object after this line.
    delete this;
}
