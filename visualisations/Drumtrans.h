#pragma once
// A drum strip: an aid to transcribing one drum onto a MIDI track. It fills
// the row of its key in the piano roll with grey columns whose brightness
// follows a weighted sum of the meter analysis' band-accent signals, so the
// drum's hits show as bright columns where its notes belong. The weights come
// from the drum presets, a band window (two sliders) or the band sums over
// the visible span ("calculate weights").
//
// It lies under the notes (a BackgroundLayer); its control group "Drumtrans"
// sits in the track's panel, its "Show"/"Hide" submenu in the track's context
// menu. Every strip binds 4451/4450 on its track window, so of several strips
// the newest receives the submenu commands (as with two grids of one kind).
// The controls take their ids from the toolkit; their handlers are bound on
// the controls themselves.
//
// The strip's values are computed at the first paint that finds band signals
// and kept until the weights change; a later meter analysis reaches the strip
// only then. Its track must be a DrumTrackHost (a MIDI track).
//
// GUI thread only.

#include "visualisations/BackgroundLayer.h"
#include "visualisations/DrumStripModel.h"
#include "visualisations/PanelGroup.h"
#include "visualisations/Visualisation.h"
#include "visualisations/WaveformImage.h"

#include <wx/weakref.h>

#include <vector>

class wxButton;
class wxChoice;
class wxCommandEvent;
class wxScrollEvent;
class wxSlider;
class wxStaticText;
class wxWindow;

class Drumtrans : public Visualisation, public BackgroundLayer {
public:
    enum { ID_Hide = 4450, ID_Show = 4451 };

    // track may be null (the project-file factory passes null and key 55);
    // with a track the group goes into its panel at once.
    Drumtrans(TrackView* track, int key);
    ~Drumtrans() override;

    void draw(const PaintInfo& info) override;
    // The paint itself: false when it drew nothing (hidden, or no band
    // signals to sum yet; the next paint tries again).
    bool drawStrip(const PaintInfo& info);
    void attachMenu(TrackView* owner, wxMenu* contextMenu) override;
    bool isBackgroundShown() const override { return visible; }

    // Control handlers.
    void onKeyDown(wxCommandEvent& event);
    void onKeyUp(wxCommandEvent& event);
    void onPresetChosen(wxCommandEvent& event);
    void onCalculateWeights(wxCommandEvent& event);
    void onBandWindow(wxScrollEvent& event);
    void onShow(wxCommandEvent& event);
    void onHide(wxCommandEvent& event);

    // The operations behind the controls.
    void syncPreset();
    void applyPreset(int row);
    void setBandWindow(int start, int width);
    void calculateWeights();
    void setVisible(bool shown);

    int getKey() const { return model.getKey(); }
    bool isVisible() const { return visible; }
    const std::vector<double>& getWeights() const { return model.getWeights(); }
    int getPresetRow() const { return model.getPresetRow(); }
    const std::vector<double>& getStripValues() const { return stripValues; }
    wxChoice* getPresetChoice() const { return presetChoice; }
    wxStaticText* getKeyText() const { return keyText; }
    wxSlider* getStartSlider() const { return startSlider; }
    wxSlider* getWidthSlider() const { return widthSlider; }
    const PanelGroup& getGroup() const { return group; }

    // "Drumtrans <id> <track> <key> <visible>"; the weights are not stored.
    void serialize(std::ostream& out) const override;
    void serialize(std::istream& in) override;
    static Serializable* create(std::istream& in);

private:
    void buildControls();
    void showKey();
    // Drops the strip values (they follow the weights) and repaints.
    void weightsChanged();
    // Sums the project's band signals; false when there are none to sum.
    bool computeStripValues();
    void refreshTrack();
    void onSubmenuDestroyed() override { menu = nullptr; }

    DrumStripModel model;
    PanelGroup group;
    wxStaticText* keyText = nullptr;
    wxChoice* presetChoice = nullptr;
    wxButton* calculateButton = nullptr;
    wxSlider* startSlider = nullptr;
    wxSlider* widthSlider = nullptr;
    double frameRate = 0.0;
    std::vector<double> stripValues;
    bool visible = true;
    wxMenu* menu = nullptr;
    // The window 4451/4450 are bound on; null once it is gone.
    wxWeakRef<wxWindow> menuWindow;
    RgbImage image;
};
