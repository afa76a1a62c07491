#pragma once
// A visualisation's control group in its track's control panel: a vertical
// box sizer with a titled static box, whose controls are children of the main
// window. The group keeps weak references to its controls, so it can take
// them down with the visualisation whoever destroyed what before: a panel
// deleted first (or a track destroyed with its panel) has taken them along,
// and must not be asked to give the group back.
//
// GUI thread only.

#include <wx/string.h>
#include <wx/weakref.h>
#include <wx/window.h>

#include <vector>

class TrackView;
class wxStaticBoxSizer;

class PanelGroup {
public:
    // parent: the main window, or null outside the program (then the group
    // holds no box and no controls).
    PanelGroup(wxWindow* parent, const wxString& title);
    // Destroys the controls still alive, then takes the group out of the
    // panel it was placed in (or frees it when it never was).
    ~PanelGroup();

    PanelGroup(const PanelGroup&) = delete;
    PanelGroup& operator=(const PanelGroup&) = delete;

    // The main window of the program, or null.
    static wxWindow* mainWindow();

    wxWindow* getParent() const { return parent; }
    // The group's sizer (null without a parent).
    wxStaticBoxSizer* getSizer() const { return sizer; }
    // Remembers a control made for the group and returns it.
    template <typename Control>
    Control* own(Control* control)
    {
        controls.emplace_back(control);
        return control;
    }
    // Adds the group at the bottom of track's panel, once (nothing when the
    // track has no panel).
    void place(TrackView* track);
    bool isPlaced() const { return placedOn != nullptr; }

private:
    wxWindow* parent;
    wxStaticBoxSizer* sizer = nullptr;
    std::vector<wxWeakRef<wxWindow>> controls;
    TrackView* placedOn = nullptr;
    // Null once the track window is gone: its panel then holds or has freed
    // the group, and it must not be reached through the track.
    wxWeakRef<wxWindow> placedWindow;
};
