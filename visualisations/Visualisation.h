#pragma once
// Something drawn inside a track window: not a window itself, but an event
// receiver that its track asks to draw, feeds with key and mouse events and
// lets add entries to its right-click menu.
//
// The track's visualisation list owns every visualisation added to it
// (the track's addVisualisation) and deletes it with the track. Menu ids are bound
// on the track window with the visualisation as the receiver, so a command
// picked from the track's popup menu reaches the visualisation; of two
// visualisations binding one id, the one attached last receives it. A
// visualisation's submenu belongs to the track's context menu once attached;
// deleting the visualisation takes its entry out of that menu again.

#include "model/ProjectTrack.h"
#include "model/Serializable.h"

#include <wx/event.h>
#include <wx/string.h>

#include <optional>
#include <string>

class TrackView;
class wxMenu;
class wxMenuItem;
struct MouseInfo;
struct PaintInfo;

class Visualisation : public wxEvtHandler, public Serializable {
public:
    // track: the owning track window, or null for an object a project-file
    // factory makes (its record sets the track).
    Visualisation(TrackView* track, const wxString& name);
    ~Visualisation() override;

    Visualisation(const Visualisation&) = delete;
    Visualisation& operator=(const Visualisation&) = delete;

    // Draws into the track for one paint.
    virtual void draw(const PaintInfo& info) = 0;
    // A key event of the track; the base ignores it.
    virtual void onChar(wxKeyEvent& event);
    // A mouse event of the track (never a right-button press); the base
    // ignores it.
    virtual void onMouse(MouseInfo& info);
    // Binds the visualisation's menu ids on the track window and adds its
    // entries to the track's context menu. The base adds an empty submenu
    // titled "Some visualisation (error)" and binds nothing.
    virtual void attachMenu(TrackView* track, wxMenu* contextMenu);

    void serialize(std::ostream& out) const override;
    void serialize(std::istream& in) override;

    // The object that stands for this visualisation in the project file's
    // object-id map. A class with a second Serializable base (the ruler)
    // names the one it registers with, so every reference agrees.
    virtual const Serializable* serialIdentity() const { return this; }

    void setTrack(TrackView* newTrack) { track = newTrack; }
    TrackView* getTrack() const { return track; }
    wxString getName() const { return name; }

    // Bookkeeping of the track whose list holds the visualisation (set and
    // cleared by the track only).
    TrackView* getHolder() const { return holder; }
    void setHolder(TrackView* newHolder) { holder = newHolder; }

    // Takes the visualisation's entry out of the context menu it was attached
    // to, destroying the entry and its submenu; nothing when not attached.
    void detachMenu();
    bool isMenuAttached() const { return menuItem != nullptr; }

    // Frees a visualisation built by a refused load: it leaves the list of
    // the track holding it first, so the track cannot free it again.
    void discardAfterFailedLoad() override;

protected:
    // For load operations: reads the reference to the visualisation's track,
    // which must be a track of the given kind (any kind when none is given)
    // and the track whose list holds the visualisation (a track's record
    // comes before those of the visualisations it lists, so the list has
    // been read). Otherwise reports the damage, naming the visualisation as
    // what ("a meter grid"), and gives null: a view drawing on, or placing
    // controls into, a track other than the one that deletes it would
    // outlive that track.
    TrackView* readOwnTrack(std::istream& in, const char* what, std::optional<TrackKind> kind = std::nullopt);

    // Appends submenu to contextMenu under title (through the translation
    // lookup) and remembers the entry, so detachMenu can take it out again.
    void appendSubmenu(wxMenu* contextMenu, wxMenu* submenu, const wxString& title);
    // Called when the entry holding the submenu has been destroyed; a class
    // keeping a pointer to its submenu forgets it here.
    virtual void onSubmenuDestroyed() {}

    TrackView* track = nullptr;
    wxString name;

private:
    TrackView* holder = nullptr;
    wxMenu* attachedTo = nullptr;
    wxMenuItem* menuItem = nullptr;
};
