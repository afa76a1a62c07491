#pragma once
// The band-accent view: every band-accent signal of the project's meter
// analysis as a horizontal grey strip across the track, band 0 at the
// bottom; a column's brightness is the band's accent at that time.
//
// The signals are fetched from the project at the first visible paint and
// kept (a copy): a later meter analysis does not change the picture. The
// add-visualisation dialog offers it on MIDI tracks, where it goes in under
// the notes (a BackgroundLayer: while it is shown the editor and the grids
// draw in colours that stay visible on it); the project-file loader takes it
// on any kind of track, in the place its file gives. Its group "Band
// accents" in the track's panel holds only the text "No controls"; its
// submenu "Show"/"Hide" binds 4551/4550 on the track window.
//
// GUI thread only.

#include "visualisations/BackgroundLayer.h"
#include "visualisations/PanelGroup.h"
#include "visualisations/Visualisation.h"
#include "visualisations/WaveformImage.h"

#include <wx/weakref.h>

#include <vector>

class wxCommandEvent;
class wxWindow;

class BandAccents : public Visualisation, public BackgroundLayer {
public:
    enum { ID_Hide = 4550, ID_Show = 4551 };

    // track may be null (the project-file factory).
    explicit BandAccents(TrackView* track);
    ~BandAccents() override;

    void draw(const PaintInfo& info) override;
    // The paint itself: false when hidden (nothing drawn).
    bool drawAccents(const PaintInfo& info);
    void attachMenu(TrackView* owner, wxMenu* contextMenu) override;
    bool isBackgroundShown() const override { return visible; }

    void onShow(wxCommandEvent& event);
    void onHide(wxCommandEvent& event);
    void setVisible(bool shown);
    bool isVisible() const { return visible; }
    // The signals fetched at the first visible paint (empty before).
    const std::vector<std::vector<double>>& getSignals() const { return signals; }
    const PanelGroup& getGroup() const { return group; }

    // "BandAccents <id> <track> <visible>".
    void serialize(std::ostream& out) const override;
    void serialize(std::istream& in) override;
    static Serializable* create(std::istream& in);

private:
    void onSubmenuDestroyed() override { menu = nullptr; }

    PanelGroup group;
    std::vector<std::vector<double>> signals;
    bool visible = true;
    wxMenu* menu = nullptr;
    wxWeakRef<wxWindow> menuWindow;
    RgbImage image;
};
