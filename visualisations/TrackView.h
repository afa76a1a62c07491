#pragma once
// What a visualisation uses of the track window it draws in. Track implements
// it, so visualisations never include the track library: they bind their menu
// commands and capture handlers on the track's window, refresh it, set its
// pointer, and reach the track's ruler.
//
// Everything here runs on the GUI thread.

#include "model/ProjectTrack.h"
#include "visualisations/RulerVis.h"

class Visualisation;
class wxSizer;
class wxWindow;

class TrackView : public ProjectTrack {
public:
    // The track's window (never null for a track that exists).
    virtual wxWindow* getWindow() const = 0;
    // The ruler whose span the track shows; null before one is given.
    RulerVis* getRuler() const override = 0;
    // Takes a visualisation out of the track's list (and its entries out of
    // the context menu) without deleting it.
    virtual void releaseVisualisation(Visualisation* visualisation) = 0;

    // A visualisation's control group in the track's control panel: added at
    // the bottom (false when the track has no panel). Removing it destroys the
    // group with its windows; false when the panel does not hold it (the
    // caller still owns it then).
    virtual bool addPanelControl(wxSizer* /*group*/) { return false; }
    virtual bool removePanelControl(wxSizer* /*group*/) { return false; }
};
