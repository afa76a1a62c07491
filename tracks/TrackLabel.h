#pragma once
// The control panel left of a track row. Not a window itself: an event
// receiver owning a vertical box sizer of control groups, and a plain window
// of its own, a child of the main window, that holds the controls and lays
// them out with that sizer. The main window places the panel's window in its
// label column. The toolkit pays for each child of a window with a walk
// through all its siblings: with every control a child of the main window,
// each new row would cost as much as all the rows before it.
//
// Control ids: the panels (and the visualisations with controls) leave them
// to the toolkit (wxID_ANY), which never runs out of them however many rows
// a run makes and deletes; a counted id would leave the toolkit's range after
// a few thousand rows. Handlers are bound on the control itself, with the
// panel as the receiver, so nothing looks a control up by its id.
//
// Ownership: the panel owns its sizer, its window and the sizer's windows. A
// track's destructor destroys the panel's controls; deleting the panel
// destroys what is left, the window and the sizer. The main window detaches
// the panel's window from its column before it deletes the panel.

#include "model/Serializable.h"

#include <wx/event.h>
#include <wx/weakref.h>
#include <wx/window.h>

#include <vector>

class Track;
class wxBoxSizer;
class wxSizer;

class TrackLabel : public wxEvtHandler, public Serializable {
public:
    TrackLabel();
    ~TrackLabel() override;

    TrackLabel(const TrackLabel&) = delete;
    TrackLabel& operator=(const TrackLabel&) = delete;

    wxBoxSizer* getSizer() const { return sizer; }
    // The window that holds the controls; null where there is no main window.
    wxWindow* getWindow() const { return window; }

    // Appends a control group at the bottom and lays the panel out.
    virtual void addControl(wxSizer* group);
    // Takes a group out (the group and its windows are then the caller's to
    // destroy) and lays the panel out.
    virtual void removeControl(wxSizer* group);
    // True when group is one of the panel's control groups.
    bool holdsControl(const wxSizer* group) const;
    // Shows the groups top-down while they fit into height pixels and hides
    // the rest. A hidden group counts with the height it had when last shown.
    virtual void fitToHeight(int height);
    // The least row height that shows every control of the panel: its groups
    // one under another (a hidden group with the height it had when last
    // shown).
    virtual int neededHeight() const;

    // Every panel class writes its own record; this one logs an error.
    void serialize(std::ostream& out) const override;
    void serialize(std::istream& in) override;

    // Destroys the panel's controls and group sizers (the sizer itself stays).
    virtual void destroyControls();

    // Called once a project load is complete: shows the state of the data
    // the panel controls, whose records may follow the panel's own.
    virtual void showLoadedState() {}

    // The track whose panel this is (set by Track::setLabel); kept so that a
    // track and its panel never point at each other after one is gone.
    Track* getHolderTrack() const { return holderTrack; }
    void setHolderTrack(Track* track) { holderTrack = track; }

    // Frees a panel built by a refused load, with its controls.
    void discardAfterFailedLoad() override;

    // Makes the windows of a group built elsewhere (a visualisation's, made
    // as children of the main window) children of the panel's window, so
    // that the panel's sizer can place them; call it before adding the group.
    void adoptControls(wxSizer* group);

protected:
    // The parent of the panel's controls: its window (or the main window
    // where the panel has none).
    wxWindow* controlParent() const;

    // Lays the panel out at the height it was fitted to (at least the height
    // its shown controls need), not at the row's old height: laid out from a
    // size event while the window manager resizes the window, the toolkit
    // gives the controls their sizes at once, and a group or column just
    // shown in the grown row would be squeezed below what it can draw.
    void layOutAtHeight(int height);

    wxBoxSizer* sizer = nullptr;
    std::vector<wxSizer*> groups;

private:
    // Null once the toolkit destroyed it with the main window.
    wxWeakRef<wxWindow> window;
    std::vector<int> lastShownHeights; // per group, pixels
    Track* holderTrack = nullptr;
};
